#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include <QCoro/QCoroTask>

#include "usb_plugin/ykn_serial_types.h"

namespace halvex::usb {

using usb_plugin::BaudRate;

// What the bus side needs of a gateway's serial channel. readPacket throws BusCollisionException
// on a line error and ConnectionToDeviceLostException when no answer comes in time; a failing port
// throws the gateway exceptions.
class QvBusLink {
public:
  virtual ~QvBusLink() = default;
  virtual QCoro::Task<void> sendPacket(std::vector<uint8_t> telegram) = 0;
  virtual QCoro::Task<std::vector<uint8_t>> readPacket() = 0;
  // Listens to the line for the given time: true when its level is fine (no break) and another
  // master is talking on it.
  virtual QCoro::Task<bool> isForeignBusMasterActive(std::chrono::milliseconds listenTime) = 0;
  // Speed and line mode (master drives DTR and RTS).
  virtual QCoro::Task<void> change(BaudRate rate, bool masterMode = true) = 0;
  virtual BaudRate baudRate() const = 0;
};

}  // namespace halvex::usb
