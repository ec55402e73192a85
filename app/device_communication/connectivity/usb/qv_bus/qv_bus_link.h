#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include <QCoro/QCoroTask>

namespace halvex::usb {

// What the wired bus client needs of a gateway's serial channel. readPacket throws
// BusCollisionException on a line error and ConnectionToDeviceLostException when no answer comes
// in time; a failing port throws the gateway exceptions.
class QvBusLink {
public:
  virtual ~QvBusLink() = default;
  virtual QCoro::Task<void> sendPacket(std::vector<uint8_t> telegram) = 0;
  virtual QCoro::Task<std::vector<uint8_t>> readPacket() = 0;
  // Listens to the line for the given time: true when its level is fine (no break) and another
  // master is talking on it.
  virtual QCoro::Task<bool> isForeignBusMasterActive(std::chrono::milliseconds listenTime) = 0;
};

}  // namespace halvex::usb
