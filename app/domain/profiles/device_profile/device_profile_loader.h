#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/device_profile/partial_model.h"

namespace halvex {

namespace BrokeredSlavesParser {
// The sub-devices described by the "subComponent<N>..." properties. Throws
// InvalidProfileException for an incomplete description or a data point the profile lacks.
std::vector<BrokeredSlave> parse(const DataProfileProperties& properties,
                                 const std::vector<DeviceProperty>& deviceProperties);
}  // namespace BrokeredSlavesParser

// Partial model -> DeviceProfile. None (logged) when a data point of the program's aspect is
// rejected; InvalidProfileException passes through.
std::optional<DeviceProfile> buildDeviceProfile(const std::string& name, const PartialModel& model,
                                                DeviceProfileOrigin origin);

// A whole profile document -> DeviceProfile: what the repository does after reading the file.
std::optional<DeviceProfile> loadDeviceProfileFromText(const std::string& name, std::string_view xml,
                                                       DeviceProfileOrigin origin);

}  // namespace halvex
