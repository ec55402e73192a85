/*
 * Defines the fixed words and attributes of display types and button actions, and the rules a
 * display parameter derives from its data points. The tables are indexed by enum value, so their
 * order is part of their meaning. A parameter first settles on one data point, and its length
 * limit then follows from that data point, its coding and any configured limit. The repository
 * finds parameters by name and treats an unknown name as an invalid profile.
 */
#include "domain/profiles/ui_profile/display_parameter.h"

#include "domain/profiles/device_profile/ip_address_property.h"
#include "domain/profiles/profile_exception.h"

namespace halvex {

const std::vector<std::string>& displayTypeWords() {
  static const std::vector<std::string> words = {"Number", "String", "Enum", "Button", "Warning", "Text"};
  return words;
}

// The enum value is used as an index, so the names must stand in the order of the DisplayType
// members and grow with them.
std::string toString(DisplayType type) {
  static const char* names[] = {"numberType", "stringType", "enumType", "buttonType", "warningType", "textType"};
  return std::string("DisplayType.") + names[static_cast<size_t>(type)];
}

// The words stand in the same order as the rows of the table in attributesOf, so a new action
// belongs at the same position in both.
const std::vector<std::string>& buttonActionWords() {
  static const std::vector<std::string> words = {
      "START_CALIBRATION_DIALOG", "START_MID_ACTIVATION", "START_MID_REPORT", "RESET_CONFIGURATION",
      "LOAD_COMMISSIONING_REPORT", "LOAD_CALIBRATION_CERTIFICATE", "LOAD_MID_REPORT", "RESTART_DEVICE",
      "DIGITAL_OWNERSHIP", "CONFIGURED_WORKFLOW", "SIMPLE_COMMISSIONING", "SHOW_SCREEN", "LIVE_TREND",
      "DISABLE_NFC", "ENABLE_POE", "DISABLE_POE", "SHOW_REPORTS", "ANGLE_CORRECTION", "ACTIVE_CALIBRATION",
      "TRIVEX_COMMISSIONING", "SEND_CONFIGURATION", "RS485_COMMUNICATION"};
  return words;
}

const ButtonActionAttributes& attributesOf(ButtonAction action) {
  // Flags in the order cloud, powered, internet, login, demo mode, read-only device.
  const auto A = [](std::optional<Workflow> workflow, std::vector<bool> flags = {},
                    std::optional<std::string> role = std::nullopt) {
    // Missing flags count as false, so {false, true} asks for a powered device and nothing else.
    flags.resize(6, false);
    return ButtonActionAttributes{workflow, flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], std::move(role)};
  };
  const std::string metering = "Metering Commissioner";
  // Built on the first call and kept for the whole run, so the returned references stay valid.
  static const std::vector<ButtonActionAttributes> table = {
      /* startCalibrationDialog */ A(std::nullopt),
      /* startMidActivation */ A(Workflow::midActivation, {true, true, false, true, false, false}, metering),
      /* startMidReport */ A(Workflow::midReport, {true, true, false, true, false, false}, metering),
      /* resetConfiguration */ A(Workflow::configurationReset, {false, true}),
      /* loadCommissioningReport */ A(std::nullopt),
      /* loadCalibrationCertificate */ A(std::nullopt),
      /* loadMidReport */ A(std::nullopt),
      /* restartDevice */ A(Workflow::restartDevice, {false, true}),
      /* digitalOwnership */ A(Workflow::digitalOwnership, {true, false, true, true}),
      /* configuredWorkflow */ A(Workflow::configuredWorkflow),
      /* simpleCommissioning */ A(Workflow::copyPasteConfiguration),
      /* showScreen */ A(std::nullopt, {false, false, false, false, true, true}),
      /* liveTrend */ A(Workflow::liveTrend, {false, true, false, false, false, true}),
      /* disableNfc */ A(Workflow::disableNfc, {false, true}),
      /* enablePoe */ A(Workflow::enablePoe),
      /* disablePoe */ A(Workflow::disablePoe),
      /* showReports */ A(std::nullopt, {true, false, true}),
      /* angleCorrection */ A(Workflow::angleCorrection),
      /* activeCalibration */ A(Workflow::vavCalibration),
      /* trivexCommissioning */ A(Workflow::trivexCommissioning),
      /* sendConfiguration */ A(std::nullopt, {false, false, false, false, false, true}),
      /* rs485 */ A(Workflow::rs485, {false, true}),
  };
  // The index is not checked: the table needs one row per ButtonAction, in enum order. The names
  // in front of the rows are comments and do not bind a row to its action.
  return table[static_cast<size_t>(action)];
}

// A single output data point wins. With no output or several, the first input stands in, and
// without inputs there is none, even if several outputs exist.
std::optional<DeviceProperty> DisplayParameter::property() const {
  if (outputDeviceProperties.size() == 1) return outputDeviceProperties.front();
  if (inputDeviceProperties.empty()) return std::nullopt;
  return inputDeviceProperties.front();
}

// Gives the longest text a user may enter, or none for no limit. The checks run from strongest to
// weakest: address forms, the configured limit, the limit of the coding, then the byte count of
// the data point.
std::optional<int64_t> DisplayParameter::maxLength() const {
  const auto p = property();
  if (!p || p->type != PropertyType::string) return std::nullopt;
  // Address texts have fixed forms, checked as addresses: no length cuts them, neither for the
  // IP-address data points nor for a data point coded as an IPv4 address (a cut by that coding
  // would refuse every address).
  if (IpAddressPropertyExtension::isIpAddressProperty(p->name)) return std::nullopt;
  if (p->stringPropertyEncoderDecoder && p->stringPropertyEncoderDecoder->name() == "Ipv4EncoderDecoder")
    return std::nullopt;
  // Comes after the address checks, so a configured limit cannot cut an address, and before the
  // derived limits, which it replaces.
  if (configuredMaxLength) return configuredMaxLength;
  if (outputDeviceProperties.size() == 1 && outputDeviceProperties.front().type == PropertyType::string) {
    const auto& output = outputDeviceProperties.front();
    if (output.stringPropertyEncoderDecoder) {
      // The limit of the coding goes first because text and bytes can differ in length: a MAC
      // address takes 6 bytes but 17 characters.
      if (auto max = output.stringPropertyEncoderDecoder->getMaxDecodedByteLength()) return max;
    }
    return output.numberOfBytes;
  }
  return p->numberOfBytes;
}

// Collected in a set, so the names come out sorted and without duplicates, not in input order.
std::set<std::string> DisplayParameter::extractInputDevicePropertyNames() const {
  std::set<std::string> names;
  for (const auto& p : inputDeviceProperties) names.insert(p.name);
  return names;
}

// Compares the effective length limit instead of the configured one, so a configured limit of 16
// equals a derived limit of 16.
bool DisplayParameter::operator==(const DisplayParameter& o) const {
  return name == o.name && displayType == o.displayType && displayTitle == o.displayTitle && editable == o.editable &&
         inputDeviceProperties == o.inputDeviceProperties && outputDeviceProperties == o.outputDeviceProperties &&
         overriddenDeviceProperties == o.overriddenDeviceProperties && getDisplayValue == o.getDisplayValue &&
         getHealthStatus == o.getHealthStatus && decimalDigits == o.decimalDigits && resettableTo == o.resettableTo &&
         buttonAction == o.buttonAction && inputHint == o.inputHint && minValue == o.minValue &&
         maxValue == o.maxValue && maxLength() == o.maxLength() && enableNegativeInput == o.enableNegativeInput &&
         isVisible == o.isVisible && displayUnit == o.displayUnit && descriptionTitle == o.descriptionTitle &&
         descriptionText == o.descriptionText && descriptionImage == o.descriptionImage;
}

std::string DisplayParameter::toString() const {
  return "DisplayParameter{name: " + name + ", displayTitle: " + (displayTitle ? displayTitle->toString() : "null") + "}";
}

// Scans in stored order, so the first of two parameters with the same name is found. The reference
// points into the repository and must not outlive it.
const DisplayParameter& DisplayParameterRepository::getParameter(const std::string& name) const {
  for (const auto& p : parameters_)
    if (p.name == name) return p;
  throw InvalidProfileException("Display parameter with name \"" + name + "\" not found");
}

// Returns copies in the order of the names, repeating a parameter whose name is repeated. One
// unknown name makes the whole call throw, so there is no partial result.
std::vector<DisplayParameter> DisplayParameterRepository::getParameters(const std::vector<std::string>& names) const {
  std::vector<DisplayParameter> result;
  result.reserve(names.size());
  for (const auto& n : names) result.push_back(getParameter(n));
  return result;
}

}  // namespace halvex
