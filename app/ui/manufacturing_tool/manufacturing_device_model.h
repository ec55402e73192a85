#pragma once
#include "ui/device_view/device_state.h"

namespace halvex::ui {

// The connected device of a run is handed from the read step through the workflow steps as the
// device view's `DataForProfileUiModel` (after pre-commissioning with what that step wrote).

// The same inputs for another device and configuration.
DataForProfileUiModel withDeviceAndConfiguration(const DataForProfileUiModel& model, HalvexDevicePtr device,
                                                 DeviceConfiguration configuration);
// Same device object, same configuration values and the same profile-model inputs.
bool sameProfileData(const DataForProfileUiModel& a, const DataForProfileUiModel& b);
bool sameProfileData(const std::optional<DataForProfileUiModel>& a, const std::optional<DataForProfileUiModel>& b);

}  // namespace halvex::ui
