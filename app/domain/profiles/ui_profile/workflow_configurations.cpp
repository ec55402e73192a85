/*
 * Converts the transfer records of the trend, copy-paste, reset, restart, NFC and PoE workflows
 * into domain records. Parameter names are replaced by the parameters themselves and labels by
 * their translated strings, so the results no longer need either lookup. The converters keep no
 * state and can run in any order, once the parameter repository and the string table are complete.
 * An unknown name or label ends the conversion with an exception.
 */
#include "domain/profiles/ui_profile/workflow_configurations.h"

#include "domain/profiles/ui_profile/ui_profile.h"

#include <algorithm>

namespace halvex::WorkflowConfigurationAdapters {
namespace {

// Separates "not configured" from "configured wrongly": no name gives an empty optional, while a
// name that does not resolve still throws in getParameter.
std::optional<DisplayParameter> optionalParameter(const std::optional<std::string>& name,
                                                  const DisplayParameterRepository& parameters) {
  if (!name) return std::nullopt;
  return parameters.getParameter(*name);
}

TrendConfigurationDatapoint toDatapoint(const TrendConfigurationDatapointDto& dto, const DisplayParameterRepository& parameters) {
  // Filled by position, so it depends on the field order of TrendConfigurationDatapoint. The two
  // empty places are the axis limits, set right below.
  TrendConfigurationDatapoint datapoint{parameters.getParameter(dto.dataPointId), std::nullopt, std::nullopt,
                                        dto.isVisible, dto.interpolatedLine};
  datapoint.axisMaxValue = optionalParameter(dto.axisMaxValue, parameters);
  datapoint.axisMinValue = optionalParameter(dto.axisMinValue, parameters);
  return datapoint;
}

}  // namespace

// Group titles are labels and must exist in the string table. The order of the groups and of their
// data points is kept, and a data point may appear in several groups, as each entry is converted
// on its own.
TrendConfiguration toTrendConfiguration(const TrendConfigurationDto& dto, const DisplayParameterRepository& parameters,
                                        const TranslatedStringAdapter& strings) {
  TrendConfiguration configuration;
  for (const auto& group : dto.predefinedDatapointGroups) {
    std::vector<TrendConfigurationDatapoint> datapoints;
    for (const auto& d : group.datapoints) datapoints.push_back(toDatapoint(d, parameters));
    configuration.predefinedDatapointGroups.push_back(
        PredefinedDatapointGroup{strings.fromLabel(group.title), std::move(datapoints), group.isVisible});
  }
  for (const auto& d : dto.allHistoryDatapointIds) configuration.allHistoryDatapointIds.push_back(toDatapoint(d, parameters));
  const auto& live = dto.liveTrendConfiguration;
  if (live.controlConfiguration) {
    const auto& control = *live.controlConfiguration;
    // The initial value is a label too, so what is stored is a translated text and not a number.
    // getParameterId is copied beside the fixed parameter; neither is required, and setting both
    // is accepted.
    ControlConfiguration converted{strings.fromLabel(control.parameterInitialValue), std::nullopt, control.getParameterId};
    converted.parameter = optionalParameter(control.parameterId, parameters);
    configuration.liveTrendConfiguration.controlConfiguration = std::move(converted);
  }
  // Sampling without pause would flood the bus: 0 (or less) means the shortest interval, 1 s.
  configuration.liveTrendConfiguration.intervalSeconds = std::chrono::seconds(std::max<int64_t>(1, live.intervalSeconds));
  return configuration;
}

CopyPasteConfiguration toCopyPasteConfiguration(const SimpleCommissioningConfigurationDto& dto,
                                                const DisplayParameterRepository& parameters) {
  CopyPasteConfiguration configuration;
  // Absent groups and absent exclusions both end as empty lists, so the result no longer shows
  // whether the record had them.
  if (dto.displayParameterGroups)
    for (const auto& group : *dto.displayParameterGroups) configuration.displayParameterGroups.push_back(parameters.getParameters(group));
  if (dto.excludeDisplayParameters) configuration.excludedDisplayParameters = parameters.getParameters(*dto.excludeDisplayParameters);
  // These are names of device properties, not of parameters. They are copied without a lookup, so
  // a wrong one does not throw here.
  configuration.modelDevicePropertyName = dto.successMessageNameDeviceProperty;
  configuration.serialNumberDevicePropertyName = dto.successMessageSerialNumberDeviceProperty;
  // Stays optional, unlike the lists above: an absent list remains distinct from an empty one.
  configuration.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget = dto.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget;
  return configuration;
}

// Reads only the reset half of the record; toRestartDeviceConfiguration reads the other half of
// the same record type. Parameter and value are optional independently, so a caller must check
// both.
ResetConfiguration toResetConfiguration(const ResetAndRestartConfigurationDto& dto,
                                        const DisplayParameterRepository& parameters) {
  return ResetConfiguration{optionalParameter(dto.resetConfigurationParameter, parameters), dto.resetConfigurationValue};
}

RestartDeviceConfiguration toRestartDeviceConfiguration(const ResetAndRestartConfigurationDto& dto,
                                                        const DisplayParameterRepository& parameters) {
  return RestartDeviceConfiguration{optionalParameter(dto.restartDeviceParameter, parameters), dto.restartDeviceValue};
}

DisableNfcConfiguration toDisableNfcConfiguration(const DisableNfcConfigurationDto& dto,
                                                  const DisplayParameterRepository& parameters,
                                                  const TranslatedStringAdapter& strings) {
  DisableNfcConfiguration configuration;
  // The parameter that disables NFC is required and throws when unknown; the restart parameter may
  // be missing.
  configuration.disableNfcParameter = parameters.getParameter(dto.disableNfcParameter);
  configuration.restartParameter = optionalParameter(dto.restartParameter, parameters);
  // These texts go through fromNullableDto, so each may be absent, an inline text or a label
  // reference.
  configuration.title = strings.fromNullableDto(dto.title);
  configuration.instructions = strings.fromNullableDto(dto.instructions);
  configuration.changeWarningMessage = strings.fromNullableDto(dto.changeWarningMessage);
  configuration.disableNfcParameterValue = dto.disableNfcParameterValue;
  configuration.restartParameterValue = dto.restartParameterValue;
  return configuration;
}

PoeActivationWorkflow toPoeActivationWorkflow(const PoeActivationWorkflowDto& dto,
                                              const DisplayParameterRepository& parameters,
                                              const TranslatedStringAdapter& strings) {
  // Both steps share this conversion. They differ only in their texts and in the value, which
  // belongs to the one parameter of the workflow.
  const auto step = [&](const PoeActivationStepDto& s) {
    return PoeActivationStep{strings.fromLabel(s.title), strings.fromLabel(s.instructions), s.parameterValue};
  };
  PoeActivationWorkflow workflow;
  // Unlike the NFC workflow, this one has no optional parts: the parameter and all labels must
  // resolve.
  workflow.parameter = parameters.getParameter(dto.parameter);
  workflow.changeWarningMessage = strings.fromLabel(dto.changeWarningMessage);
  workflow.enable = step(dto.enable);
  workflow.disable = step(dto.disable);
  workflow.instructionsImage = dto.instructionsImage;
  return workflow;
}

}  // namespace halvex::WorkflowConfigurationAdapters
