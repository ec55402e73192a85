/*
 * Keeps a device's original configuration beside the edited one. initial starts without edits,
 * with one model serving as both current and reference; merge collects edits and rebuilds the
 * model, and changesAnyOf compares the collected edits with the original values.
 */
#include "ui/workflows/mid/mid_device_state.h"

namespace halvex::mid {

MidDeviceState MidDeviceState::initial(const DeviceConfiguration& configuration, const ModelBuilder& build) {
  auto model = std::make_shared<const ProfileUiModel>(build(configuration));
  return MidDeviceState{configuration, std::nullopt, {}, model, model};
}

void MidDeviceState::merge(const PropertyToValueMap& values, const ModelBuilder& build, bool newReference) {
  for (const auto& [property, value] : values) changes.set(property, value);
  newConfiguration = workingConfiguration().updateProperties(changes);
  // Must come before profileUiModel is replaced, or the reference would be the new model itself
  // and no difference would show.
  if (newReference) referenceProfileUiModel = profileUiModel;
  profileUiModel = std::make_shared<const ProfileUiModel>(build(*newConfiguration));
}

bool MidDeviceState::changesAnyOf(const std::vector<const std::vector<SectionUiModel>*>& sectionLists) const {
  for (const auto& [property, value] : changes) {
    bool shown = false;
    for (const auto* sections : sectionLists)
      for (const auto& section : *sections)
        for (const auto& parameter : section.parameters)
          for (const auto& input : parameter.displayParameter.inputDeviceProperties)
            if (input == property) shown = true;
    // A value changed from 5 to 7 and back to 5 stays in changes but does not count here.
    if (shown && currentConfiguration.getValue(property) != value) return true;
  }
  return false;
}

}  // namespace halvex::mid
