#pragma once
#include <string>
#include <variant>

#include "domain/device/serial_number.h"

namespace halvex {

// The in-memory value of one data point. Integer data points carry the raw device integer as a
// double (fixpoint offset and scaling are applied only for the cloud).
struct NumberPropertyValue {
  double value = 0.0;
  bool operator==(const NumberPropertyValue&) const = default;
};
struct StringPropertyValue {
  std::string value;
  bool operator==(const StringPropertyValue&) const = default;
};
struct SerialNumberPropertyValue {
  SerialNumber value;
  bool operator==(const SerialNumberPropertyValue&) const = default;
};

// Equal when of the same kind with equal values.
using DevicePropertyValue = std::variant<NumberPropertyValue, StringPropertyValue, SerialNumberPropertyValue>;

// The value as logs show it: numbers as the shortest text that reads back the same, strings as
// they are, serial numbers in their representation.
std::string toString(const DevicePropertyValue& value);
// "NumberPropertyValue", "StringPropertyValue", "SerialNumberPropertyValue".
std::string kindName(const DevicePropertyValue& value);

}  // namespace halvex
