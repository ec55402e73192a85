#pragma once
#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/qv_bus/qv_request.h"

namespace halvex::usb {

// Carries one bus request over a link and answers the data of the device's answer. Throws the
// device-communication exceptions of the link (no answer, collision, checksum, error answer).
class QvBusClient {
public:
  static constexpr int kDefaultAttempts = 3;
  virtual ~QvBusClient() = default;
  virtual QCoro::Task<QvResponse> invoke(QvRequest request, int numOfAttempts = kDefaultAttempts) = 0;
};

}  // namespace halvex::usb
