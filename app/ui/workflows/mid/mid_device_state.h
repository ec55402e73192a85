#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"

namespace halvex::mid {

// The device's values as a MID workflow edits them.
struct MidDeviceState {
  DeviceConfiguration currentConfiguration;
  std::optional<DeviceConfiguration> newConfiguration{};
  PropertyToValueMap changes{};
  std::shared_ptr<const ProfileUiModel> profileUiModel{};
  std::shared_ptr<const ProfileUiModel> referenceProfileUiModel{};  // the cards mark values that differ from it

  const DeviceConfiguration& workingConfiguration() const { return newConfiguration ? *newConfiguration : currentConfiguration; }

  using ModelBuilder = std::function<ProfileUiModel(const DeviceConfiguration&)>;
  static MidDeviceState initial(const DeviceConfiguration& configuration, const ModelBuilder& build);
  // The values merged into the changes (a later value wins), the configuration and model updated;
  // with `newReference` the model before the update becomes the reference.
  void merge(const PropertyToValueMap& values, const ModelBuilder& build, bool newReference = false);
  // Whether a change to a data point shown by these sections differs from the device's value.
  bool changesAnyOf(const std::vector<const std::vector<SectionUiModel>*>& sections) const;
};

}  // namespace halvex::mid
