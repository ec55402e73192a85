/*
 * Writes the values read from one sub-device as a single line of text, with the entries in map
 * order and "null" for a serial number that was not read.
 */
#include "domain/workflows/brokered_slave_device_configuration.h"

namespace halvex {

std::string BrokeredSlaveDeviceConfiguration::toString() const {
  std::string map = "{";
  bool first = true;
  for (const auto& [property, value] : propertyToValue_) {
    if (!first) map += ", ";
    first = false;
    map += property.name + ": " + halvex::toString(value);
  }
  map += "}";
  return "BrokeredSlaveDeviceConfiguration{serialNumber: " + (serialNumber_ ? halvex::toString(*serialNumber_) : std::string("null")) +
         ", propertyToValue: " + map + "}";
}

}  // namespace halvex
