#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/cloud_communication/halvex_cloud_user.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "application/use_cases/value_editing/affected_device_properties_calculator.h"
#include "device_communication/device/halvex_device.h"
#include "domain/units/unit.h"

namespace halvex::ui {

// Which main content the device view shows.
enum class DeviceStateStatus { showDeviceData, showDeviceParameters, writing };
std::string toString(DeviceStateStatus status);  // "DeviceStateStatus.writing"

// Every data point's value without the profile: one read-only row per data point.
struct RawDataUiModel {
  std::vector<DisplayParameterUiModel> parameters;
  std::string uiProfileName;
};

using FilteredParameters = std::vector<std::pair<SectionUiModel, std::vector<DisplayParameterUiModel>>>;

// What workflows need to build their own profile models of the device.
struct DataForProfileUiModel {
  HalvexDevicePtr device;
  DeviceConfiguration configuration;
  bool debugModeActive = false;
  bool areWorkflowsEnabledForDemoMode = false;
  units::UnitSettings unitSettings;
  std::optional<cloud::HalvexCloudUserDto> user;
};

// The state of one opened device view. Models are compared by their revision: every rebuild gives
// a new one, so a state holding rebuilt models is always delivered.
struct DeviceState {
  DeviceStateStatus deviceStateStatus = DeviceStateStatus::showDeviceData;
  HalvexDevicePtr device{};
  DeviceConfiguration currentDeviceConfiguration;
  std::optional<DeviceConfiguration> newDeviceConfiguration{};
  ChangeSet deviceConfigurationChanges{};
  std::shared_ptr<const ProfileUiModel> profileUiModel{};
  std::shared_ptr<const ProfileUiModel> initialProfileUiModel{};
  // The model of what the device holds (the current configuration, without pending edits): the
  // overview's key figures, energy and health show it. The same model as profileUiModel while
  // nothing is edited.
  std::shared_ptr<const ProfileUiModel> heldProfileUiModel{};
  std::shared_ptr<const RawDataUiModel> rawDataUiModel{};
  FilteredParameters filteredParameters{};
  std::string searchText{};
  units::UnitSettings unitSettings{};
  std::optional<cloud::HalvexCloudUserDto> user{};
  bool debugModeActive = false;
  bool areWorkflowsEnabledForDemoMode = false;
  bool showRawDataButton = false;
  bool showAllKpis = false;
  bool isLive = false;
  bool isLiveIndicatorFlashing = false;
  bool isWorkflowRunning = false;
  bool isUiProfileGenerated = false;
  bool showDeviceParametersModal = false;
  bool scrollToHealthWidget = false;

  // True when edits exist that differ from the device's values.
  bool hasChanges() const;
  bool operator==(const DeviceState& other) const;
};

// Every section of the data panel with its parameter models.
FilteredParameters allParametersOf(const ProfileUiModel& model);
// The sections with the parameters whose title (in the view's language, diacritics and case
// ignored) contains the search text; sections without a match are left out.
FilteredParameters filterParameters(const std::string& searchText, const std::vector<SectionUiModel>& sections,
                                    const std::function<std::optional<std::string>(const TranslatedString&)>& text);

// One row per value of the configuration but the NFC chip's secrets; reals without a fractional
// part without decimals.
RawDataUiModel buildRawDataUiModel(const DeviceConfiguration& configuration, const std::string& uiProfileName);
std::string rawValueText(const DevicePropertyValue& value);
// The rows whose data-point name contains the search text (diacritics and case ignored).
RawDataUiModel filterRawData(const RawDataUiModel& model, const std::string& searchText);

}  // namespace halvex::ui
