/*
 * Builds correlation ids from a fixed prefix and a freshly generated UUID without braces.
 */
#include "domain/device/correlation_id.h"

#include <QUuid>

namespace halvex {

CorrelationId CorrelationId::createRandom() {
  return CorrelationId("CORVAN:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
}

}  // namespace halvex
