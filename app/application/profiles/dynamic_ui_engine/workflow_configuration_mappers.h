/*
 * Declares the value records for the trend, copy and paste and PoE activation screens, with the
 * free functions that fill them from a UI profile. The records hold their display models by value,
 * not as pointers into the list the mappers search. The mappers keep no state between calls, so a
 * change of device state needs a new mapping.
 */
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/profiles/dynamic_ui_engine/device_configuration_presentation.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "domain/profiles/ui_profile/workflow_configurations.h"

namespace halvex {

struct TrendConfigurationDatapointUiModel {
  DisplayParameterUiModel parameter;
  // Each limit is empty when the profile names none or its parameter has no model of the number
  // kind.
  std::optional<DisplayParameterUiModel> axisMinValue, axisMaxValue;
  // Tells entries apart in allHistoryDatapoints, where hidden ones are kept; the groups are
  // filtered before their entries are mapped.
  bool isVisible = true;
};
struct PredefinedDatapointGroupUiModel {
  TranslatedString title;
  std::vector<TrendConfigurationDatapointUiModel> datapoints;
};
struct ControlConfigurationUiModel {
  TranslatedString parameterInitialValue;
  DisplayParameterUiModel parameter;
};
struct LiveTrendWorkflowUiModel {
  std::vector<PredefinedDatapointGroupUiModel> predefinedDatapointGroups;
  std::vector<TrendConfigurationDatapointUiModel> allHistoryDatapoints;
  std::chrono::seconds interval{0};
  // Empty means that the profile configures no control. One that is configured but cannot be shown
  // makes the whole mapping nullopt instead.
  std::optional<ControlConfigurationUiModel> controlConfiguration;
};

struct CopyPasteConfigurationUiModel {
  std::vector<std::vector<DisplayParameter>> displayParameterGroups;
  std::vector<DisplayParameter> excludedDisplayParameters;
  // Copied as it is, so a list missing from the profile stays distinct from an empty one.
  std::optional<std::vector<std::string>> devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget;
};

struct PoeActivationStepUiModel {
  TranslatedString instructions;
  int64_t parameterValue = 0;
};
struct PoeActivationWorkflowUiModel {
  std::string instructionsImagePath;
  TranslatedString changeWarningMessage;
  DisplayParameterUiModel parameter;
  // Both steps carry a value for the one parameter above: this one to switch on, the next to
  // switch off.
  PoeActivationStepUiModel enable;
  PoeActivationStepUiModel disable;
};

namespace LiveTrendWorkflowUiModelMapper {
// None for an unpowered device, without a trend configuration, or when the override control
// cannot be shown.
std::optional<LiveTrendWorkflowUiModel> mapToLiveTrendWorkflowUiModel(const UiProfile& profile,
                                                                       const std::vector<DisplayParameterUiModel>& models,
                                                                       const DeviceConfigurationPresentation& presentation);
// Also returns a model for a hidden datapoint, so a caller that wants only visible ones must
// filter.
TrendConfigurationDatapointUiModel mapTrendDatapointToUiModel(const TrendConfigurationDatapoint& datapoint,
                                                              const std::vector<DisplayParameterUiModel>& models,
                                                              const DeviceConfigurationPresentation& presentation,
                                                              bool withInterpolatedLine = false);
}  // namespace LiveTrendWorkflowUiModelMapper

namespace CopyPasteConfigurationUiModelMapper {
CopyPasteConfigurationUiModel mapToUiModel(const CopyPasteConfiguration& configuration);
}

namespace PoeActivationUiModelMapper {
std::optional<PoeActivationWorkflowUiModel> mapToUiModel(const PoeActivationWorkflow& workflow,
                                                         const std::vector<DisplayParameterUiModel>& models);
}

}  // namespace halvex
