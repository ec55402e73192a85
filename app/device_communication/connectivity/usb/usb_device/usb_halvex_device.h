#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "device_communication/connectivity/usb/usb_device/qv_batch_property_reader.h"
#include "device_communication/device/halvex_device.h"

namespace halvex::usb {

// The metadata of a device reached over a USB gateway; such a device is always powered.
class UsbDeviceMetadata final : public DeviceMetadata {
public:
  using DeviceMetadata::DeviceMetadata;
};

// A device on the bus behind a YKN gateway: every data point is one bus access.
class UsbHalvexDevice final : public HalvexDevice {
public:
  struct Links {
    std::function<bool()> isCancelled;
    // Told the device's new address after a bus-address write (the open connector follows it).
    std::function<void(AddressMode)> onAddressModeChanged;
    PropertyValueDecoder decoder;  // the value deserializer unless given
  };
  UsbHalvexDevice(AddressMode addressMode, BaudRate baudRate, DeviceProfilePtr deviceProfile,
                  std::shared_ptr<QvBusClient> client, PhysicalChannel physicalChannel, UiProfile uiProfile,
                  DeviceMetadataPtr metadata, Links links = {});

  DeviceProfilePtr deviceProfile() const override { return deviceProfile_; }
  const UiProfile& uiProfile() const override { return uiProfile_; }
  DeviceMetadataPtr metadata() const override { return metadata_; }
  PhysicalChannel physicalChannel() const override { return physicalChannel_; }
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override;
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) override;

  AddressMode addressMode() const { return addressMode_; }
  void setAddressMode(AddressMode addressMode);
  QvBatchPropertyReader& batchReader() { return batch_; }

  static constexpr const char* kQvAddressProperty = "DeviceQvAddress";

private:
  AddressMode addressMode_;
  DeviceProfilePtr deviceProfile_;
  PhysicalChannel physicalChannel_;
  UiProfile uiProfile_;
  DeviceMetadataPtr metadata_;
  Links links_;
  QvBatchPropertyReader batch_;
};

// The bus address a value of the profile's "DeviceQvAddress" names, as a read gives it and a write
// takes it: the address at the value's position among the profile's address values. None for a
// value that is no whole number among them, or a profile without the data point.
std::optional<AddressMode> addressModeOfValue(const DeviceProfile& profile, const DevicePropertyValue& value);

}  // namespace halvex::usb
