/*
 * Converts the profile enums to text and some of them back, using one constant table per text
 * form. The numeric value of a member is its index in the tables: nameIn goes from member to text,
 * and the identifier lookups search a table and cast the found index back. Enum declarations and
 * tables must therefore change together, in the same order.
 */
#include "domain/profiles/device_profile/property_enums.h"

#include <array>
#include <utility>

namespace halvex {
namespace {

template <typename E, size_t N>
std::string_view nameIn(const std::array<std::string_view, N>& names, E v) {
  // at() throws std::out_of_range for a value past the table instead of reading beyond it.
  return names.at(static_cast<size_t>(v));
}

// The declared sizes do not guard against a forgotten entry: too few initialisers leave empty
// names at the end, while too many fail to compile.
constexpr std::array<std::string_view, 4> kPropertyType{"integer", "string", "serial", "real"};
constexpr std::array<std::string_view, 4> kPropertyAccessMode{"eeprom", "qvTunnel", "both", "notOnDevice"};
constexpr std::array<std::string_view, 3> kAccessMode{"availableReadOnly", "availableReadWrite", "notAvailable"};
// Serves as both member names and identifiers, so BaseType::int_ prints as "BaseType.int", without
// the underscore.
constexpr std::array<std::string_view, 4> kBaseType{"int", "real", "bool", "text"};
constexpr std::array<std::string_view, 8> kFormatType{"fixpoint",  "serial",     "binary",   "firmwareVersion",
                                                       "ipAddress", "macAddress", "enumType", "bitmask"};
// Runs parallel to kFormatType: index 1 is "serial" there and the serialnumber identifier here.
// Reordering only one of them would break the match.
constexpr std::array<std::string_view, 8> kFormatIdentifier{
    "application/vnd.halvex.fixpt",     "application/vnd.halvex.serialnumber",
    "application/vnd.halvex.b64binary", "application/vnd.halvex.firmwareversion",
    "application/vnd.halvex.ip",        "application/vnd.halvex.macaddress",
    "application/vnd.halvex.enum",      "application/vnd.halvex.bitmask"};
constexpr std::array<std::string_view, 2> kOrigin{"assets", "externalStorage"};
constexpr std::array<std::string_view, 5> kHealth{"unknown", "ok", "warning", "error", "noValue"};
// Differs from kHealth in more than case: index 2 is "warning" there but "WARN" here.
constexpr std::array<std::string_view, 5> kHealthIdentifier{"UNKNOWN", "OK", "WARN", "ERROR", "NO_VALUE"};
constexpr std::array<std::string_view, 3> kChannel{"nfc", "servicePlug", "r4"};

std::string joined(std::string_view type, std::string_view member) {
  return std::string(type) + "." + std::string(member);
}

}  // namespace

std::string toString(PropertyType v) { return joined("PropertyType", nameIn(kPropertyType, v)); }
std::string toString(PropertyAccessMode v) { return joined("PropertyAccessMode", nameIn(kPropertyAccessMode, v)); }
std::string toString(AccessMode v) { return joined("AccessMode", nameIn(kAccessMode, v)); }
std::string toString(BaseType v) { return joined("BaseType", nameIn(kBaseType, v)); }
std::string toString(DatapointFormatType v) { return joined("DatapointFormatType", nameIn(kFormatType, v)); }
std::string toString(DeviceProfileOrigin v) { return joined("DeviceProfileOrigin", nameIn(kOrigin, v)); }
std::string toString(ParameterHealthState v) { return joined("ParameterHealthState", nameIn(kHealth, v)); }
std::string toString(PhysicalChannel v) { return joined("PhysicalChannel", nameIn(kChannel, v)); }
std::string nameOf(PhysicalChannel v) { return std::string(nameIn(kChannel, v)); }
std::string nameOf(DeviceProfileOrigin v) { return std::string(nameIn(kOrigin, v)); }

// The view points at a string literal, so it stays valid for the whole run.
std::string_view identifierOf(BaseType v) { return nameIn(kBaseType, v); }

// Case-sensitive: "int" gives int_, while "Int" gives none.
std::optional<BaseType> baseTypeForIdentifier(std::string_view identifier) {
  for (size_t i = 0; i < kBaseType.size(); ++i)
    if (kBaseType[i] == identifier) return static_cast<BaseType>(i);
  return std::nullopt;
}

std::string_view identifierOf(DatapointFormatType v) { return nameIn(kFormatIdentifier, v); }

std::optional<DatapointFormatType> datapointFormatTypeForIdentifier(std::string_view identifier) {
  for (size_t i = 0; i < kFormatIdentifier.size(); ++i)
    if (kFormatIdentifier[i] == identifier) return static_cast<DatapointFormatType>(i);
  return std::nullopt;
}

// Formats under default have no length fixed by their type, so callers must handle none.
std::optional<int> fixedLengthOf(DatapointFormatType v) {
  switch (v) {
    case DatapointFormatType::serial: return 7;
    case DatapointFormatType::firmwareVersion: return 5;
    case DatapointFormatType::ipAddress: return 4;
    case DatapointFormatType::macAddress: return 6;
    default: return std::nullopt;
  }
}

std::string_view identifierOf(ParameterHealthState v) { return nameIn(kHealthIdentifier, v); }

// Falls back to a member rather than none, so a caller cannot tell "UNKNOWN" from unrecognised
// text such as "warn".
ParameterHealthState parameterHealthStateForIdentifier(std::string_view identifier) {
  for (size_t i = 0; i < kHealthIdentifier.size(); ++i)
    if (kHealthIdentifier[i] == identifier) return static_cast<ParameterHealthState>(i);
  return ParameterHealthState::unknown;
}

}  // namespace halvex
