#pragma once
#include <optional>
#include <vector>

#include "domain/device/device_metadata.h"
#include "domain/profiles/ui_profile/guided_workflow_configurations.h"

namespace halvex::trivex {

// What the check of a candidate device B says.
enum class DeviceBCheck {
  accepted,
  powerStateMismatch,   // another powered state than device A
  alreadyUsed,          // device A itself
  notCompatible,        // its versions are not accepted
  noEditScreen,         // the flow stops without a message
};

// Device B must have device A's powered state, another serial number, and a (header, data)
// version pair equal to device A's or listed as compatible by the workflow. The power state is
// checked first; a device without both version numbers is never compatible.
DeviceBCheck checkDeviceB(const DeviceMetadata& deviceA, const DeviceMetadata& candidate, bool previousIsEditScreen,
                          const std::optional<std::vector<TrivexDhvDdv>>& compatibleProfiles);

}  // namespace halvex::trivex
