/*
 * Hands out the one device it was given, on each connect, and passes failures back unchanged.
 */
#include "device_communication/device/simulation/simulated_device_connector.h"

namespace halvex {

QCoro::Task<HalvexDevicePtr> SimulatedDeviceConnector::connect() {
  // The listener is optional; it hears of the connection before the caller gets the device.
  if (connectionStates_) connectionStates_->onConnectionStateChanged(ConnectionState::connected);
  HalvexDevicePtr device = device_;
  co_return device;
}

QCoro::Task<DeviceCommunicationError> SimulatedDeviceConnector::onException(DeviceCommunicationError error) {
  DeviceCommunicationError same = error;
  co_return same;
}

}  // namespace halvex
