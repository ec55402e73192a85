/*
 * Keeps the event loop turning at the end of a test program until the logger context has opened,
 * for at most 60 seconds.
 */
#include "support/main/settle_logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "shared/logging/logger_context.h"

namespace halvex::test {

void settleLogging() {
  // A program that never logged has nothing to wait for.
  if (!logging::LoggerContextInstance::exists()) return;
  const auto opened = logging::LoggerContextInstance::asyncInitializationDone();
  QElapsedTimer waited;
  waited.start();
  while (!opened.isCompleted() && waited.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace halvex::test
