/*
 * Checks single workflow configurations and returns the findings as text lines, an empty list
 * meaning none. The functions keep no state and do not change their arguments. One group works on
 * transfer records, where parameters are still names, and puts its own prefix on each line. The
 * other works on resolved configurations and compares them with the device profile or with the
 * other parameters; there it is the caller that decides whether a prefix is added.
 */
#include "domain/profiles/validation/workflow_configuration_validators.h"

#include <algorithm>
#include <cstdio>

#include "shared/extensions/text_scanning.h"

namespace halvex {
namespace {

// A std::string rather than a literal, so that a quoted text can be joined to it with +.
const std::string kDash = " \u2013 ";

// An unknown property and one marked notOnDevice both count as absent.
bool onDevice(const DeviceProfile& deviceProfile, const std::string& name) {
  const auto property = deviceProfile.getDevicePropertyByName(name);
  return property && property->propertyAccessMode != PropertyAccessMode::notOnDevice;
}

bool hasParameter(const UiProfileDto& profile, const std::string& name) {
  return std::any_of(profile.parameters.begin(), profile.parameters.end(), [&](const auto& p) { return p.name == name; });
}

// With repeated names the first entry wins. The pointer leads into profile.parameters, so it is
// valid only while that list is unchanged; null means no match.
const DisplayParameterDto* firstParameter(const UiProfileDto& profile, const std::string& name) {
  for (const auto& p : profile.parameters)
    if (p.name == name) return &p;
  return nullptr;
}

// Decimal where it reads the same in hexadecimal (-9 to 9), else "0x" and lower-case hexadecimal.
std::string scriptValueText(int64_t value) {
  // The text must match how the value is spelt in a script: 5 gives "5", 10 gives "0xa" and -16
  // gives "-0x10".
  if (value >= -9 && value <= 9) return std::to_string(value);
  char buffer[32];
  // %llx prints unsigned values, so the sign is written by hand and the magnitude passed on. The
  // buffer has room for sign, "0x", sixteen digits and the terminator.
  if (value < 0) std::snprintf(buffer, sizeof buffer, "-0x%llx", static_cast<unsigned long long>(-value));
  else std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

// Tests whether a parameter can take the value, without running any script. With no
// setDeviceValues only an enum is restricted, to the keys of its options; other display types
// accept every number. With a script, the value must appear in it as an assignment to the
// parameter's name.
void checkValue(const DisplayParameter& parameter, int64_t value, std::vector<std::string>& out) {
  if (!parameter.setDeviceValues) {
    if (parameter.displayType != DisplayType::enumType) return;
    const auto& options = parameter.enumValues;
    const bool known = options && std::any_of(options->begin(), options->end(), [&](const auto& o) { return o.first == value; });
    if (!known) out.push_back("DisableNfcConfiguration: " + std::to_string(value) + " is not a valid value for " + parameter.name);
    return;
  }
  // The searched text has no blanks around "=", so the script's spacing has to be normalised
  // first.
  const std::string script = text::withoutBlanksAtWords(*parameter.setDeviceValues);
  const std::string text = scriptValueText(value);
  const std::string expected = parameter.name + "=" + text;
  // The character after the value is part of the search, otherwise a shorter number would match
  // the start of a longer one. For a parameter p and value 1, "p=1;" is found but "p=10;" is not.
  // An assignment must therefore be followed by a semicolon or a line break.
  if (script.find(expected + ";") == std::string::npos && script.find(expected + "\n") == std::string::npos)
    out.push_back("DisableNfcConfiguration: " + text + " is not a valid value for " + parameter.name);
}

}  // namespace

namespace WorkflowConfigurationDtoValidators {

// Findings come in the order groups, datapoints, control configuration. An empty group is reported
// by its title, and checking goes on with the others.
std::vector<std::string> trend(const UiProfileDto& profile, const TrendConfigurationDto& trend) {
  const std::string prefix = "TrendConfigurationDtoValidator violation" + kDash;
  std::vector<std::string> out;
  if (trend.predefinedDatapointGroups.empty()) out.push_back(prefix + "Not a single datapoint group in: predefinedDatapointGroups");
  for (const auto& group : trend.predefinedDatapointGroups)
    if (group.datapoints.empty()) out.push_back(prefix + "Not a single datapoint in predefined datapoint group: " + group.title);
  // Datapoints from the groups and from the history list are merged without repeats, so one used
  // in several places is reported once. Entries are compared as a whole, so two that share an id
  // but differ elsewhere are both kept.
  std::vector<TrendConfigurationDatapointDto> datapoints;
  const auto collect = [&](const TrendConfigurationDatapointDto& d) {
    if (std::find(datapoints.begin(), datapoints.end(), d) == datapoints.end()) datapoints.push_back(d);
  };
  for (const auto& group : trend.predefinedDatapointGroups)
    for (const auto& d : group.datapoints) collect(d);
  for (const auto& d : trend.allHistoryDatapointIds) collect(d);
  for (const auto& d : datapoints) {
    const auto* parameter = firstParameter(profile, d.dataPointId);
    if (!parameter) {
      out.push_back(prefix + "No matching device parameter for datapoint: " + d.dataPointId + " in UI Profile");
      // Without a parameter there is no minValue to fall back on, so the axis check is skipped.
      continue;
    }
    // The axis needs a lower bound from either side: the datapoint's own axisMinValue or the
    // parameter's minValue.
    if (!d.axisMinValue && !parameter->minValue)
      out.push_back(prefix + "No axisMinValue in datapoint or minValue in referenced " + d.dataPointId + " parameter found");
  }
  // The control configuration is optional. If present, it must have exactly one of parameterId and
  // getParameterId: none gives the first line, both give the second. A given parameterId is looked
  // up in either case, while getParameterId is not resolved here.
  if (const auto& control = trend.liveTrendConfiguration.controlConfiguration) {
    if (!control->parameterId && !control->getParameterId)
      out.push_back(prefix + "controlConfiguration is defined but does not contain one of both attributes: parameterId, getParameterId");
    if (control->parameterId && control->getParameterId)
      out.push_back(prefix + "controlConfiguration is defined and contains both attributes: parameterId, getParameterId but only allows for one");
    if (control->parameterId && !hasParameter(profile, *control->parameterId))
      out.push_back(prefix + "controlConfiguration references the parameterId: " + *control->parameterId +
                    " that does not exist in the UI Profile");
    if (control->parameterInitialValue.empty()) out.push_back(prefix + "controlConfiguration.parameterInitialValue must not be empty");
  }
  return out;
}

// An excluded parameter must not also be placed in a group; this is tested only when both lists
// exist. An excluded name that occurs in two groups gives two equal lines.
std::vector<std::string> simpleCommissioning(const SimpleCommissioningConfigurationDto& dto) {
  const std::string prefix = "SimpleCommissioningConfigurationDto violation" + kDash;
  std::vector<std::string> out;
  if (dto.successMessageNameDeviceProperty.empty()) out.push_back(prefix + "successMessageNameDeviceProperty must not be empty");
  if (dto.successMessageSerialNumberDeviceProperty.empty())
    out.push_back(prefix + "successMessageSerialNumberDeviceProperty must not be empty");
  if (dto.displayParameterGroups && dto.excludeDisplayParameters)
    for (const auto& excluded : *dto.excludeDisplayParameters)
      for (const auto& group : *dto.displayParameterGroups)
        if (std::find(group.begin(), group.end(), excluded) != group.end())
          out.push_back(prefix + "excludeDisplayParameters must not be in displayParameterGroups");
  return out;
}

std::vector<std::string> poeActivation(const PoeActivationWorkflowDto& dto) {
  const std::string prefix = "PoeActivationWorkflowValidator violation" + kDash;
  std::vector<std::string> out;
  // The table holds pointers into dto, so no text is copied, and its order is the order of the
  // lines.
  const std::pair<const std::string*, const char*> checks[] = {
      {&dto.changeWarningMessage, "changeWarningMessage"}, {&dto.instructionsImage, "instructionsImage"},
      {&dto.enable.title, "enable.title"},                 {&dto.enable.instructions, "enable.instructions"},
      {&dto.disable.title, "disable.title"},               {&dto.disable.instructions, "disable.instructions"}};
  for (const auto& [text, key] : checks)
    if (text->empty()) out.push_back(prefix + key + " must not be empty");
  return out;
}

// The rule runs one way: a parameter needs a value, but a value without a parameter is accepted.
// Reset and restart are judged separately, so both lines can appear.
std::vector<std::string> resetAndRestart(const ResetAndRestartConfigurationDto& dto) {
  const std::string prefix = "ResetAndRestartConfigurationDtoValidator violation" + kDash;
  std::vector<std::string> out;
  if (dto.resetConfigurationParameter && !dto.resetConfigurationValue)
    out.push_back(prefix + "resetConfigurationParameter is present then resetConfigurationValue must also be present");
  if (dto.restartDeviceParameter && !dto.restartDeviceValue)
    out.push_back(prefix + "restartDeviceParameter is present then restartDeviceValue must also be present");
  return out;
}

// Returns at most one line. As in resetAndRestart, a value without its parameter passes.
std::vector<std::string> disableNfc(const DisableNfcConfigurationDto& dto) {
  if (dto.restartParameter && !dto.restartParameterValue)
    return {"DisableNfcConfigurationDtoValidator violation" + kDash + "restartParameterValue must exist if restartParameter exists"};
  return {};
}

}  // namespace WorkflowConfigurationDtoValidators

namespace WorkflowConfigurationValidators {

// Presence on the device and the validity of the value are separate checks, so one parameter can
// give two lines. The restart parameter is optional and goes through the same two checks.
std::vector<std::string> disableNfc(const DisableNfcConfiguration& configuration, const DeviceProfile& deviceProfile) {
  std::vector<std::string> out;
  const auto isOnDevice = [&](const DisplayParameter& parameter) {
    const auto property = parameter.property();
    // A parameter that yields no property counts as not on the device.
    return property && onDevice(deviceProfile, property->name);
  };
  if (!isOnDevice(configuration.disableNfcParameter))
    out.push_back("DisableNfcConfiguration.disableNfcParameter does not exist on the device");
  checkValue(configuration.disableNfcParameter, configuration.disableNfcParameterValue, out);
  if (configuration.restartParameter) {
    if (!isOnDevice(*configuration.restartParameter))
      out.push_back("DisableNfcConfiguration.restartParameter does not exist on the device");
    // Without a value the record check has already spoken; nothing to compare here.
    if (configuration.restartParameterValue) checkValue(*configuration.restartParameter, *configuration.restartParameterValue, out);
  }
  return out;
}

// First makes sure that each property named by the configuration exists on the device, then looks
// for conflicts between excluded parameters and those still copied.
std::vector<std::string> copyPaste(const CopyPasteConfiguration& c, const std::vector<DisplayParameter>& parameters,
                                   const DeviceProfile& deviceProfile) {
  std::vector<std::string> out;
  if (c.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget)
    for (const auto& name : *c.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget)
      if (!onDevice(deviceProfile, name))
        out.push_back("CopyPasteConfiguration.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget contains a property that "
                      "is not on the device (" + name + ")");
  if (!onDevice(deviceProfile, c.modelDevicePropertyName))
    out.push_back("CopyPasteConfiguration.modelDevicePropertyName is not on the device (" + c.modelDevicePropertyName + ")");
  if (!onDevice(deviceProfile, c.serialNumberDevicePropertyName))
    out.push_back("CopyPasteConfiguration.serialNumberDevicePropertyName is not on the device (" +
                  c.serialNumberDevicePropertyName + ")");
  const auto& excluded = c.excludedDisplayParameters;
  // An excluded parameter must not share an output with one that is not excluded, or the property
  // would still be affected through the other. If E is excluded and outputs x, and P outputs x and
  // y, one line is given for x and none for y.
  for (const auto& e : excluded)
    for (const auto& p : parameters) {
      // Skips the excluded parameter itself as well as conflicts between two excluded ones.
      if (std::find(excluded.begin(), excluded.end(), p) != excluded.end()) continue;
      for (const auto& o : p.outputDeviceProperties) {
        const auto& overridden = e.overriddenDeviceProperties;
        // The override has to be declared on the excluded parameter; one declared on the other
        // parameter does not lift the conflict.
        if (overridden && std::find(overridden->begin(), overridden->end(), o) != overridden->end()) continue;
        if (std::find(e.outputDeviceProperties.begin(), e.outputDeviceProperties.end(), o) == e.outputDeviceProperties.end())
          continue;
        out.push_back("Excluded display parameter " + e.name + " references output property " + o.toString() +
                      " which is also referenced by display parameter " + p.name + ". You must either also exclude " +
                      p.name + " or add " + o.toString() + " to the overriddenDeviceProperties");
      }
    }
  return out;
}

// The datapoint is looked up by the parameter's own name. Being listed in the device profile is
// enough; its access mode is not considered.
std::vector<std::string> poeActivation(const PoeActivationWorkflow& workflow, const DeviceProfile& deviceProfile) {
  if (deviceProfile.getDevicePropertyByName(workflow.parameter.name)) return {};
  return {"PoE Activation workflow requires datapoint " + workflow.parameter.name + " to be present in device profile"};
}

// The parameter is optional, and one with no output or a single output passes; two or more give
// one line.
std::vector<std::string> reset(const ResetConfiguration& configuration) {
  const auto& p = configuration.resetConfigurationParameter;
  if (p && p->outputDeviceProperties.size() > 1)
    return {"ResetConfiguration.resetConfigurationParameter parameter (" + p->name + ") has more than one outputDeviceProperty"};
  return {};
}

// Applies the limit of reset to the restart parameter, under its own label.
std::vector<std::string> restart(const RestartDeviceConfiguration& configuration) {
  const auto& p = configuration.restartDeviceParameter;
  if (p && p->outputDeviceProperties.size() > 1)
    return {"RestartDeviceConfiguration.restartDeviceParameter parameter (" + p->name + ") has more than one outputDeviceProperty"};
  return {};
}

}  // namespace WorkflowConfigurationValidators

}  // namespace halvex
