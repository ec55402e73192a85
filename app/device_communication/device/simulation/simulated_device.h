#pragma once
#include <memory>

#include "device_communication/device/device_metadata_kinds.h"
#include "device_communication/device/halvex_device.h"

namespace halvex {

// A device without hardware (demo mode): its values are the defaults of its profile, and it keeps
// what is written for as long as it exists.
class SimulatedDevice final : public HalvexDevice {
public:
  SimulatedDevice(DeviceProfilePtr deviceProfile, bool isPowered, PhysicalChannel physicalChannel, UiProfile uiProfile);

  DeviceProfilePtr deviceProfile() const override { return deviceProfile_; }
  const UiProfile& uiProfile() const override { return uiProfile_; }
  DeviceMetadataPtr metadata() const override { return metadata_; }
  const SimulatedDeviceMetadata& simulatedMetadata() const { return *metadata_; }
  // Always nfc, whatever channel it was created with.
  PhysicalChannel physicalChannel() const override { return PhysicalChannel::nfc; }
  const DeviceConfiguration& configuration() const { return configuration_; }

  // The whole current configuration, whatever is asked for.
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override;
  // Data points the configuration holds take the new values; others are not added.
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) override;

  bool operator==(const SimulatedDevice& other) const;

private:
  DeviceProfilePtr deviceProfile_;
  UiProfile uiProfile_;
  std::shared_ptr<const SimulatedDeviceMetadata> metadata_;
  DeviceConfiguration configuration_;
};

}  // namespace halvex
