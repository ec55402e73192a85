#pragma once
#include <optional>

#include "domain/profiles/device_profile/aspect_value_access.h"
#include "domain/profiles/device_profile/device_property.h"

namespace halvex {

// Turns one data point's aspects into a DeviceProperty. The first missing or bad piece rejects
// the data point (logged, none); an access text other than "r" / "rw" throws
// InvalidProfileException.
namespace DevicePropertyFactory {
std::optional<DeviceProperty> from(const AspectValueAccess& access);
}  // namespace DevicePropertyFactory

}  // namespace halvex
