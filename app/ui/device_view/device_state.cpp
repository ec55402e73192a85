/*
 * Compares device view states and prepares the parameter lists they carry. The functions keep
 * nothing between calls, so they can be run again whenever the configuration, the model or the
 * search text changes. Profile sections and raw rows are narrowed in the same way: both texts are
 * lowercased and stripped of diacritics, then searched for a substring, and an empty search text
 * gives everything back. Configurations are compared by content, profile and raw-data models by
 * pointer.
 */
#include "ui/device_view/device_state.h"

#include <cmath>

#include "shared/extensions/string_extensions.h"

namespace halvex::ui {

std::string toString(DeviceStateStatus status) {
  switch (status) {
    case DeviceStateStatus::showDeviceData: return "DeviceStateStatus.showDeviceData";
    case DeviceStateStatus::showDeviceParameters: return "DeviceStateStatus.showDeviceParameters";
    case DeviceStateStatus::writing: return "DeviceStateStatus.writing";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new status has no name here.
  return {};
}

// Compares values, not the recorded change set: with 20 held, an edit to 25 and back to 20 makes
// the maps equal again, so the result is false.
bool DeviceState::hasChanges() const {
  return newDeviceConfiguration &&
         !(newDeviceConfiguration->propertyToValue() == currentDeviceConfiguration.propertyToValue());
}

// The fields are listed by hand: a field added to DeviceState but not here would let two states
// that differ only in it compare equal.
bool DeviceState::operator==(const DeviceState& o) const {
  const auto sameConfiguration = [](const std::optional<DeviceConfiguration>& a, const std::optional<DeviceConfiguration>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Past the check above both are filled or both empty, so b can be read whenever a has a value.
    // The same values under another correlation id still count as a difference.
    return !a || (a->propertyToValue() == b->propertyToValue() && a->correlationId() == b->correlationId());
  };
  return deviceStateStatus == o.deviceStateStatus && device == o.device &&
         sameConfiguration(currentDeviceConfiguration, o.currentDeviceConfiguration) &&
         sameConfiguration(newDeviceConfiguration, o.newDeviceConfiguration) &&
         deviceConfigurationChanges == o.deviceConfigurationChanges && profileUiModel == o.profileUiModel &&
         initialProfileUiModel == o.initialProfileUiModel && heldProfileUiModel == o.heldProfileUiModel &&
         rawDataUiModel == o.rawDataUiModel &&
         filteredParameters == o.filteredParameters && searchText == o.searchText && unitSettings == o.unitSettings &&
         user == o.user && debugModeActive == o.debugModeActive &&
         areWorkflowsEnabledForDemoMode == o.areWorkflowsEnabledForDemoMode && showRawDataButton == o.showRawDataButton &&
         showAllKpis == o.showAllKpis && isLive == o.isLive && isLiveIndicatorFlashing == o.isLiveIndicatorFlashing &&
         isWorkflowRunning == o.isWorkflowRunning && isUiProfileGenerated == o.isUiProfileGenerated &&
         showDeviceParametersModal == o.showDeviceParametersModal && scrollToHealthWidget == o.scrollToHealthWidget;
}

FilteredParameters allParametersOf(const ProfileUiModel& model) {
  FilteredParameters out;
  for (const auto& section : model.dataWidgetUiModel.sections) out.emplace_back(section, section.parameters);
  return out;
}

FilteredParameters filterParameters(const std::string& searchText, const std::vector<SectionUiModel>& sections,
                                    const std::function<std::optional<std::string>(const TranslatedString&)>& text) {
  FilteredParameters out;
  if (searchText.empty()) {
    for (const auto& section : sections) out.emplace_back(section, section.parameters);
    return out;
  }
  const auto wanted = toLowerWithoutDiacritics(searchText);
  for (const auto& section : sections) {
    std::vector<DisplayParameterUiModel> matches;
    for (const auto& parameter : section.parameters) {
      // A parameter without a title can't be found by a search, and without a text lookup nothing
      // matches, so the result is then empty.
      if (!parameter.displayTitle || !text) continue;
      const auto title = text(*parameter.displayTitle);
      if (title && toLowerWithoutDiacritics(*title).find(wanted) != std::string::npos) matches.push_back(parameter);
    }
    if (!matches.empty()) out.emplace_back(section, std::move(matches));
  }
  return out;
}

std::string rawValueText(const DevicePropertyValue& value) {
  // 21.0 becomes "21", while 21.5 goes to the general toString. Infinity equals its own trunc,
  // hence the finite check, and the 1e15 bound keeps the cast within int64_t.
  if (const auto* number = std::get_if<NumberPropertyValue>(&value);
      number && std::isfinite(number->value) && std::trunc(number->value) == number->value &&
      std::fabs(number->value) < 1e15)
    return std::to_string(static_cast<int64_t>(number->value));
  return toString(value);
}

RawDataUiModel buildRawDataUiModel(const DeviceConfiguration& configuration, const std::string& uiProfileName) {
  RawDataUiModel model{{}, uiProfileName};
  for (const auto& [property, value] : configuration.propertyToValue()) {
    // Skipped before a row exists, so no later search of the model can bring these two values up.
    if (property.name == "NfcSecurityIdentificationCode" || property.name == "NfcChipIdentification") continue;
    DisplayParameterUiModel row;
    row.kind = WidgetType::defaultType;
    row.displayParameter.name = property.name;
    row.displayParameter.inputDeviceProperties = row.displayParameter.outputDeviceProperties = {property};
    row.displayTitle = TranslatedString::simple(property.name);
    row.displayTitle->name.reset();
    row.value = rawValueText(value);
    row.editable = false;
    row.inputHint = TranslatedString{};
    model.parameters.push_back(std::move(row));
  }
  return model;
}

RawDataUiModel filterRawData(const RawDataUiModel& model, const std::string& searchText) {
  if (searchText.empty()) return model;
  // Matches the data point's own name, so unlike filterParameters it needs no translation; row
  // order and profile name are kept.
  const auto wanted = toLowerWithoutDiacritics(searchText);
  RawDataUiModel out{{}, model.uiProfileName};
  for (const auto& row : model.parameters)
    if (toLowerWithoutDiacritics(row.displayParameter.name).find(wanted) != std::string::npos) out.parameters.push_back(row);
  return out;
}

}  // namespace halvex::ui
