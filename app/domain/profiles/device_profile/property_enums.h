#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace halvex {

// Member order matters: callers index by position.
enum class PropertyType { integer, string, serial, real };
enum class PropertyAccessMode { eeprom, qvTunnel, both, notOnDevice };
enum class AccessMode { availableReadOnly, availableReadWrite, notAvailable };
enum class BaseType { int_, real, bool_, text };
enum class DatapointFormatType { fixpoint, serial, binary, firmwareVersion, ipAddress, macAddress, enumType, bitmask };
enum class DeviceProfileOrigin { assets, externalStorage };
enum class ParameterHealthState { unknown, ok, warning, error, noValue };
// How the device is physically reached; data points carry one bus access mode per channel in
// this order.
enum class PhysicalChannel { nfc, servicePlug, r4 };

// Text forms: Enum + "." + member ("PropertyType.integer").
std::string toString(PropertyType v);
std::string toString(PropertyAccessMode v);
std::string toString(AccessMode v);
std::string toString(BaseType v);
std::string toString(DatapointFormatType v);
std::string toString(DeviceProfileOrigin v);
std::string toString(ParameterHealthState v);
std::string toString(PhysicalChannel v);
// Member name only ("servicePlug").
std::string nameOf(PhysicalChannel v);
std::string nameOf(DeviceProfileOrigin v);

// "int", "real", "bool", "text".
std::string_view identifierOf(BaseType v);
// Exact match of the identifier, or none.
std::optional<BaseType> baseTypeForIdentifier(std::string_view identifier);

// "application/vnd.halvex.fixpt" and its kin.
std::string_view identifierOf(DatapointFormatType v);
std::optional<DatapointFormatType> datapointFormatTypeForIdentifier(std::string_view identifier);
// Byte length a format fixes (serial 7, firmware 5, IPv4 4, MAC 6), none for the others.
std::optional<int> fixedLengthOf(DatapointFormatType v);

// "UNKNOWN", "OK", "WARN", "ERROR", "NO_VALUE".
std::string_view identifierOf(ParameterHealthState v);
// Member whose identifier equals the text, `unknown` when none does.
ParameterHealthState parameterHealthStateForIdentifier(std::string_view identifier);

}  // namespace halvex
