#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/profiles/device_profile/device_property.h"

namespace halvex {

namespace DevicePropertySerializeExtension {
// The device bytes of a value. Throws DevicePropertySerializationException ("Invalid property
// size", "Unsupported property type", "Unable to serialize string value \"...\"", or a value that
// does not fit the data point's length); ArgumentError for a value of the wrong kind.
std::vector<uint8_t> serialize(const DeviceProperty& property, const DevicePropertyValue& value);
}  // namespace DevicePropertySerializeExtension

// A value as the cloud expects it.
using CloudValue = std::variant<double, int64_t, bool, std::string>;

namespace DevicePropertyCloudExtension {
// None (debug "Could not transform to cloud value") for combinations the cloud does not take.
std::optional<CloudValue> transformToCloudValue(const DeviceProperty& property, const DevicePropertyValue& value);
bool canTransform(const DeviceProperty& property);
}  // namespace DevicePropertyCloudExtension

}  // namespace halvex
