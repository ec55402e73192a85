/*
 * Holds the domain records of the workflows and declares the converters that fill them from
 * transfer records. The records own copies of their parameters and texts, so they stay valid after
 * the lookups used for the conversion are gone. They compare member by member, which the defaulted
 * comparison of UiProfileConfigurations relies on: a record without operator== would delete that
 * one as well. Optional fields keep "not configured" apart from a value such as 0, false or an
 * empty text.
 */
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/profiles/ui_profile/dto/workflow_configuration_dtos.h"
#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// Declared only, because ui_profile.h includes this header through ui_profile_configurations.h and
// including it here would close a circle. References need no more than the name.
class TranslatedStringAdapter;

struct TrendConfigurationDatapoint {
  DisplayParameter parameter;
  // The axis limits are parameters, not fixed numbers; without one, that end of the axis has no
  // configured limit.
  std::optional<DisplayParameter> axisMaxValue, axisMinValue;
  std::optional<std::string> isVisible;
  // Three states: unset means that the profile does not say, which differs from false.
  std::optional<bool> interpolatedLine;
  bool operator==(const TrendConfigurationDatapoint&) const = default;
};

struct PredefinedDatapointGroup {
  TranslatedString title;
  std::vector<TrendConfigurationDatapoint> datapoints;
  std::optional<std::string> isVisible;
  bool operator==(const PredefinedDatapointGroup&) const = default;
};

// Names its parameter either directly or through getParameterId. The converter requires neither,
// so code that uses this must cope with both being unset.
struct ControlConfiguration {
  TranslatedString parameterInitialValue;
  std::optional<DisplayParameter> parameter;
  std::optional<std::string> getParameterId;
  bool operator==(const ControlConfiguration&) const = default;
};

struct LiveTrendConfiguration {
  // The 0 is only the state before conversion; toTrendConfiguration raises anything below 1 to 1
  // second.
  std::chrono::seconds intervalSeconds{0};
  std::optional<ControlConfiguration> controlConfiguration;
  bool operator==(const LiveTrendConfiguration&) const = default;
};

struct TrendConfiguration {
  std::vector<PredefinedDatapointGroup> predefinedDatapointGroups;
  std::vector<TrendConfigurationDatapoint> allHistoryDatapointIds;
  LiveTrendConfiguration liveTrendConfiguration;
  bool operator==(const TrendConfiguration&) const = default;
};

// The groups and exclusions hold resolved parameters, while the remaining fields hold bare device
// property names that still have to be looked up in a device profile.
struct CopyPasteConfiguration {
  std::vector<std::vector<DisplayParameter>> displayParameterGroups;
  std::vector<DisplayParameter> excludedDisplayParameters;
  std::string modelDevicePropertyName;
  std::string serialNumberDevicePropertyName;
  // Unset when the profile has no such list, which comparison treats as different from an empty
  // list.
  std::optional<std::vector<std::string>> devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget;
  bool operator==(const CopyPasteConfiguration&) const = default;
};

// Parameter and value belong together but are optional separately; the type does not enforce that
// both are set.
struct ResetConfiguration {
  std::optional<DisplayParameter> resetConfigurationParameter;
  std::optional<int64_t> resetConfigurationValue;
  bool operator==(const ResetConfiguration&) const = default;
};

struct RestartDeviceConfiguration {
  std::optional<DisplayParameter> restartDeviceParameter;
  std::optional<int64_t> restartDeviceValue;
  bool operator==(const RestartDeviceConfiguration&) const = default;
};

// Disabling is required, restarting is optional. The texts may be missing, so a user of this
// record needs to handle their absence.
struct DisableNfcConfiguration {
  std::optional<TranslatedString> title, instructions, changeWarningMessage;
  DisplayParameter disableNfcParameter;
  int64_t disableNfcParameterValue = 0;
  std::optional<DisplayParameter> restartParameter;
  std::optional<int64_t> restartParameterValue;
  bool operator==(const DisableNfcConfiguration&) const = default;
};

struct PoeActivationStep {
  TranslatedString title;
  TranslatedString instructions;
  // The value for the parameter named in the surrounding workflow; the step does not name it
  // itself.
  int64_t parameterValue = 0;
  bool operator==(const PoeActivationStep&) const = default;
};

// One parameter serves both directions: enable and disable carry the two values for it, each with
// its own title and instructions.
struct PoeActivationWorkflow {
  std::string instructionsImage;
  TranslatedString changeWarningMessage;
  DisplayParameter parameter;
  PoeActivationStep enable;
  PoeActivationStep disable;
  bool operator==(const PoeActivationWorkflow&) const = default;
};

class DisplayParameterRepository;

// Names resolve through the profile's parameters and strings; an unknown one throws
// InvalidProfileException.
namespace WorkflowConfigurationAdapters {
TrendConfiguration toTrendConfiguration(const TrendConfigurationDto& dto, const DisplayParameterRepository& parameters,
                                        const TranslatedStringAdapter& strings);
CopyPasteConfiguration toCopyPasteConfiguration(const SimpleCommissioningConfigurationDto& dto,
                                                const DisplayParameterRepository& parameters);
// Takes the same record type as toRestartDeviceConfiguration; each converter picks its own half of
// it.
ResetConfiguration toResetConfiguration(const ResetAndRestartConfigurationDto& dto,
                                        const DisplayParameterRepository& parameters);
RestartDeviceConfiguration toRestartDeviceConfiguration(const ResetAndRestartConfigurationDto& dto,
                                                        const DisplayParameterRepository& parameters);
DisableNfcConfiguration toDisableNfcConfiguration(const DisableNfcConfigurationDto& dto,
                                                  const DisplayParameterRepository& parameters,
                                                  const TranslatedStringAdapter& strings);
PoeActivationWorkflow toPoeActivationWorkflow(const PoeActivationWorkflowDto& dto,
                                              const DisplayParameterRepository& parameters,
                                              const TranslatedStringAdapter& strings);
}  // namespace WorkflowConfigurationAdapters

}  // namespace halvex
