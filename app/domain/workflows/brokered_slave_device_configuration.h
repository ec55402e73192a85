#pragma once
#include <string>

#include "domain/device/serial_number.h"
#include "domain/profiles/device_profile/property_to_value_map.h"

namespace halvex {

// The values of one sub-device read through its master device.
class BrokeredSlaveDeviceConfiguration {
public:
  BrokeredSlaveDeviceConfiguration(SerialNumber serialNumber, PropertyToValueMap propertyToValue)
      : serialNumber_(std::move(serialNumber)), propertyToValue_(std::move(propertyToValue)) {}

  const SerialNumber& serialNumber() const { return serialNumber_; }
  const PropertyToValueMap& propertyToValue() const { return propertyToValue_; }

  bool operator==(const BrokeredSlaveDeviceConfiguration& other) const = default;
  // "BrokeredSlaveDeviceConfiguration{serialNumber: <serial>, propertyToValue: {<name>: <value>, ...}}"
  std::string toString() const;

private:
  SerialNumber serialNumber_;
  PropertyToValueMap propertyToValue_;
};

}  // namespace halvex
