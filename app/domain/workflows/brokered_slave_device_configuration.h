#pragma once
#include <optional>
#include <string>

#include "domain/profiles/device_profile/property_to_value_map.h"

namespace halvex {

// The values of one sub-device read through its master device.
class BrokeredSlaveDeviceConfiguration {
public:
  // The serial number is the value of the slave's serial-number data point, none when it was not read.
  BrokeredSlaveDeviceConfiguration(std::optional<DevicePropertyValue> serialNumber, PropertyToValueMap propertyToValue)
      : serialNumber_(std::move(serialNumber)), propertyToValue_(std::move(propertyToValue)) {}

  const std::optional<DevicePropertyValue>& serialNumber() const { return serialNumber_; }
  const PropertyToValueMap& propertyToValue() const { return propertyToValue_; }

  bool operator==(const BrokeredSlaveDeviceConfiguration& other) const = default;
  // "BrokeredSlaveDeviceConfiguration{serialNumber: <serial or null>, propertyToValue: {<name>: <value>, ...}}"
  std::string toString() const;

private:
  std::optional<DevicePropertyValue> serialNumber_;
  PropertyToValueMap propertyToValue_;
};

}  // namespace halvex
