#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_property.h"
#include "domain/profiles/ui_profile/translated_string.h"
#include "domain/workflows/workflow.h"

namespace halvex {

enum class DisplayType { numberType, stringType, enumType, buttonType, warningType, textType };
const std::vector<std::string>& displayTypeWords();  // "Number", "String", ... in member order
std::string toString(DisplayType type);               // "DisplayType.numberType"

enum class Editable { yes, no };

enum class ButtonAction {
  startCalibrationDialog, startMidActivation, startMidReport, resetConfiguration, loadCommissioningReport,
  loadCalibrationCertificate, loadMidReport, restartDevice, digitalOwnership, configuredWorkflow,
  simpleCommissioning, showScreen, liveTrend, disableNfc, enablePoe, disablePoe, showReports, angleCorrection,
  activeCalibration, trivexCommissioning, sendConfiguration, rs485,
};
const std::vector<std::string>& buttonActionWords();  // "START_CALIBRATION_DIALOG", ... in member order

// What the device view checks before it starts the workflow of a button action.
struct ButtonActionAttributes {
  std::optional<Workflow> workflow;  // the workflow reported to the log search
  bool requiresCloudConnection = false;
  bool requiresPoweredDevice = false;
  bool requiresInternet = false;
  bool requiresLogin = false;
  bool availableInDemoMode = false;
  bool availableForReadOnlyDevice = false;
  std::optional<std::string> requiredRole;  // the cloud role text ("Metering Commissioner")
};
const ButtonActionAttributes& attributesOf(ButtonAction action);

// One JavaScript function body of a profile.
struct JavascriptFunctionData {
  std::string code;
  bool operator==(const JavascriptFunctionData&) const = default;
  std::string toString() const { return "JavascriptFunctionData(code: " + code + ")"; }
};

// One displayed or edited value, button, warning or comment of a UI profile.
struct DisplayParameter {
  std::string name;
  std::vector<DeviceProperty> inputDeviceProperties;
  std::vector<DeviceProperty> outputDeviceProperties;
  std::optional<std::vector<DeviceProperty>> overriddenDeviceProperties;
  DisplayType displayType = DisplayType::numberType;
  std::optional<TranslatedString> displayTitle;
  std::optional<Editable> editable;
  std::optional<std::string> getDisplayValue, setDeviceValues, getHealthStatus, isVisible;
  std::optional<int64_t> decimalDigits;
  std::optional<std::string> resettableTo;
  std::optional<ButtonAction> buttonAction;
  std::optional<TranslatedString> inputHint;
  std::optional<double> minValue, maxValue;
  std::optional<bool> enableNegativeInput;
  std::optional<std::vector<std::pair<int64_t, TranslatedString>>> enumValues;  // in document order
  std::optional<TranslatedString> displayUnit;
  std::optional<TranslatedString> descriptionTitle, descriptionText;
  std::optional<std::string> descriptionImage;
  std::optional<std::string> icon;
  std::optional<int64_t> configuredMaxLength;

  bool isEditable() const { return editable == Editable::yes; }
  // The first output property when there is exactly one, else the first input property.
  std::optional<DeviceProperty> property() const;
  // The longest text a String parameter takes; none for other parameters.
  std::optional<int64_t> maxLength() const;
  std::set<std::string> extractInputDevicePropertyNames() const;

  // Compares what a screen shows: the rule that writes, the options and the icon do not count.
  bool operator==(const DisplayParameter& other) const;
  // "DisplayParameter{name: X, displayTitle: ...}"
  std::string toString() const;
};

// The parameters of one UI profile by name; the first of a name wins.
class DisplayParameterRepository {
public:
  explicit DisplayParameterRepository(std::vector<DisplayParameter> parameters) : parameters_(std::move(parameters)) {}
  // Throws InvalidProfileException "Display parameter with name "X" not found".
  const DisplayParameter& getParameter(const std::string& name) const;
  std::vector<DisplayParameter> getParameters(const std::vector<std::string>& names) const;
  const std::vector<DisplayParameter>& all() const { return parameters_; }

private:
  std::vector<DisplayParameter> parameters_;
};

}  // namespace halvex
