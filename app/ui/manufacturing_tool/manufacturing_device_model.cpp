/*
 * Builds and compares the device data that is passed from one step of a run to the next.
 */
#include "ui/manufacturing_tool/manufacturing_device_model.h"

namespace halvex::ui {

DataForProfileUiModel withDeviceAndConfiguration(const DataForProfileUiModel& model, HalvexDevicePtr device,
                                                 DeviceConfiguration configuration) {
  // Working on a copy carries over the remaining inputs, such as unit settings and debug mode, and
  // leaves the caller's model untouched.
  DataForProfileUiModel m = model;
  m.device = std::move(device);
  m.configuration = std::move(configuration);
  return m;
}

bool sameProfileData(const DataForProfileUiModel& a, const DataForProfileUiModel& b) {
  return a.device == b.device && a.configuration.correlationId() == b.configuration.correlationId() &&
         a.configuration.propertyToValue() == b.configuration.propertyToValue() &&
         a.debugModeActive == b.debugModeActive && a.areWorkflowsEnabledForDemoMode == b.areWorkflowsEnabledForDemoMode &&
         a.unitSettings == b.unitSettings;
}

bool sameProfileData(const std::optional<DataForProfileUiModel>& a, const std::optional<DataForProfileUiModel>& b) {
  // Two absent models count as equal; one absent and one present do not.
  if (!a || !b) return a.has_value() == b.has_value();
  return sameProfileData(*a, *b);
}

}  // namespace halvex::ui
