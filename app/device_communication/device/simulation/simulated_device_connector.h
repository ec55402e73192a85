#pragma once
#include <memory>

#include "application/device_connection/connection_holders.h"
#include "device_communication/device/simulation/simulated_device.h"

namespace halvex {

// The link of a simulated device (demo mode), so that the read and write flows drive it through
// DeviceServices like any other device. Connecting hands out the device and publishes `connected`.
class SimulatedDeviceConnector final : public DeviceConnector {
public:
  SimulatedDeviceConnector(std::shared_ptr<SimulatedDevice> device, std::shared_ptr<ConnectionStateListener> connectionStates)
      : device_(std::move(device)), connectionStates_(std::move(connectionStates)) {}

  QCoro::Task<HalvexDevicePtr> connect() override;
  QCoro::Task<void> disconnect() override { co_return; }
  QCoro::Task<DeviceCommunicationError> onException(DeviceCommunicationError error) override;
  // The simulated device reports the tag channel.
  HalvexDeviceTransferType transferType() const override { return HalvexDeviceTransferType::nfc; }
  QCoro::Task<void> onAfterRead() override { co_return; }
  QCoro::Task<void> onAfterWrite(bool) override { co_return; }

private:
  std::shared_ptr<SimulatedDevice> device_;
  std::shared_ptr<ConnectionStateListener> connectionStates_;
};

}  // namespace halvex
