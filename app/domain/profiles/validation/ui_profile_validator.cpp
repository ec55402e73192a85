/*
 * Checks a UI profile at two stages and returns every finding as a line of text; nothing is
 * repaired. The transfer-record stage looks property names up in the device profile, and the
 * domain stage checks resolved parameters, widgets and workflow configurations. Each validator
 * object gathers its lines in violations_, which is not cleared between runs, so one object serves
 * one validate() call. Both entry points that take a whole profile initialise the JavaScript
 * linter before any script is checked. Configuration checks either call back through addViolation
 * or return texts that validate() appends.
 */
#include "domain/profiles/validation/ui_profile_validator.h"

#include <algorithm>
#include <set>

#include "domain/profiles/validation/guided_workflow_validators.h"
#include "domain/profiles/validation/workflow_configuration_validators.h"
#include "shared/extensions/text_scanning.h"
#include "shared/ioc/service_provider.h"

namespace halvex {
namespace {

// The order here is the order in which a parameter's channel findings are written.
const PhysicalChannel kChannels[] = {PhysicalChannel::nfc, PhysicalChannel::servicePlug, PhysicalChannel::r4};

// Keeps the order and any repeated names; the result serves as the list of names a script may use
// undeclared.
std::vector<std::string> namesOf(const std::vector<DeviceProperty>& properties) {
  std::vector<std::string> names;
  for (const auto& p : properties) names.push_back(p.name);
  return names;
}

// Compares whole properties with their own equality, not by name alone as the duplicate check on
// outputs does.
bool contains(const std::vector<DeviceProperty>& properties, const DeviceProperty& property) {
  return std::find(properties.begin(), properties.end(), property) != properties.end();
}

bool isNumeric(PropertyType type) { return type == PropertyType::integer || type == PropertyType::real; }

}  // namespace

// An empty list gives "[]". The separator is written only once out holds text, so "integer" and
// "real" become "[integer, real]".
std::string listText(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return "[" + out + "]";
}

// The parameter and the linter are held by reference and must outlive the validator; the property
// and workflow name lists are its own.
DisplayParameterValidator::DisplayParameterValidator(const DisplayParameter& parameter,
                                                     std::vector<DeviceProperty> deviceProperties,
                                                     JavaScriptValidator& javaScriptValidator,
                                                     std::vector<std::string> configuredWorkflowNames)
    : parameter_(parameter), deviceProperties_(std::move(deviceProperties)), javaScriptValidator_(javaScriptValidator),
      configuredWorkflowNames_(std::move(configuredWorkflowNames)) {}

// Frames each finding with the parameter name, so that lines from many parameters can be merged
// into one list and still be told apart.
void DisplayParameterValidator::add(const std::string& text) {
  violations_.push_back("DisplayParameterValidator violation - " + text + " (in display parameter " + parameter_.name + ")");
}

// An absent rule is valid and adds nothing. All findings of one script go into a single line;
// listText already brackets them, so the line ends in "[[...]]".
void DisplayParameterValidator::checkScript(const std::optional<std::string>& rule, const std::string& key,
                                            const std::vector<std::string>& names) {
  if (!rule) return;
  const auto messages = javaScriptValidator_.getSyntaxErrorMessages(*rule, names);
  if (!messages.empty()) add("JavaScript syntax error(s) in " + key + ": [" + listText(messages) + "]");
}

// Applies when a device value is shown or written without a conversion script, so the raw property
// type has to suit the display type. Enum and number share the numeric rule, string also accepts
// serial, and other display types pass unchecked.
void DisplayParameterValidator::checkType(const DeviceProperty& property) {
  const auto type = parameter_.displayType;
  if (type == DisplayType::enumType || type == DisplayType::numberType) {
    if (!isNumeric(property.type))
      add("device property " + property.name + " has type " + toString(property.type) +
          ", which is not supported for parameters with display type " + toString(DisplayType::numberType) +
          "; must be " + listText({toString(PropertyType::integer), toString(PropertyType::real)}));
  } else if (type == DisplayType::stringType) {
    if (property.type != PropertyType::string && property.type != PropertyType::serial)
      add("device property " + property.name + " has type " + toString(property.type) +
          ", which is not supported for parameters with display type " + toString(DisplayType::stringType) +
          "; must be one of " + listText({toString(PropertyType::string), toString(PropertyType::serial)}));
  }
}

// Runs the numbered groups in order and does not stop at the first finding, so one parameter can
// yield several lines. Inputs and outputs hold just the declared properties that the device
// profile also contains, in the device profile's order; the rules on types and writability work on
// these, the rules on counts and subsets on the declared lists.
std::vector<std::string> DisplayParameterValidator::validate() {
  const auto& p = parameter_;
  std::vector<DeviceProperty> inputs, outputs;
  for (const auto& d : deviceProperties_) {
    if (contains(p.inputDeviceProperties, d)) inputs.push_back(d);
    if (contains(p.outputDeviceProperties, d)) outputs.push_back(d);
  }
  // 1
  if (p.minValue && p.maxValue && *p.minValue > *p.maxValue) add("minValue must be smaller or equal to maxValue");
  // 2
  if (p.inputDeviceProperties.size() > 1 && !p.getDisplayValue)
    add("if you have more than one inputDeviceProperty you must have function getDisplayValue");
  // Several outputs need a script to split the one displayed value among them, just as several
  // inputs need one to combine them.
  if (p.outputDeviceProperties.size() > 1 && !p.setDeviceValues)
    add("if you have more than one outputDeviceProperty you must have function setDeviceValues");
  // A conversion in one direction only would show one form of the value and write another.
  // Example: getDisplayValue set and setDeviceValues absent on an editable parameter gives a line;
  // on a read-only parameter it does not.
  if (p.isEditable() && (p.getDisplayValue.has_value() != p.setDeviceValues.has_value()))
    add("editable parameters must have either both getDisplayValue and setDeviceValues defined, or both undefined");
  // 3
  const auto inputNames = namesOf(p.inputDeviceProperties);
  // The write script may also read the inputs, so it gets both lists. A property that is input and
  // output appears twice here.
  auto inputAndOutputNames = inputNames;
  for (const auto& n : namesOf(p.outputDeviceProperties)) inputAndOutputNames.push_back(n);
  const auto allNames = namesOf(deviceProperties_);
  checkScript(p.getDisplayValue, "getDisplayValue", inputNames);
  checkScript(p.setDeviceValues, "setDeviceValues", inputAndOutputNames);
  // Visibility and health rules may refer to any property of the device, not just those of this
  // parameter.
  checkScript(p.isVisible, "isVisible", allNames);
  checkScript(p.getHealthStatus, "getHealthStatus", allNames);
  // 4
  for (const auto& output : p.outputDeviceProperties)
    if (!contains(p.inputDeviceProperties, output)) {
      add("inputDeviceProperties does not contain all outputDeviceProperties");
      // One line per parameter is enough, however many outputs are missing from the inputs.
      break;
    }
  // 5
  if (p.overriddenDeviceProperties && p.isEditable()) {
    // Overrides are compared with the outputs only for editable parameters; the first mismatch
    // ends the search.
    for (const auto& overridden : *p.overriddenDeviceProperties)
      if (!contains(p.outputDeviceProperties, overridden)) {
        add("outputDeviceProperties does not contain all overriddenDeviceProperties");
        break;
      }
  }
  // 6, 7
  const bool typed = p.displayType == DisplayType::enumType || p.displayType == DisplayType::stringType ||
                     p.displayType == DisplayType::numberType;
  // With exactly one property and no script the value passes through unchanged, which is when its
  // type matters. The output check below needs no test of typed, because checkType ignores the
  // remaining display types itself.
  if (inputs.size() == 1 && !p.getDisplayValue && typed) checkType(inputs.front());
  if (p.isEditable() && outputs.size() == 1 && !p.setDeviceValues) checkType(outputs.front());
  // 8
  if (p.displayType == DisplayType::enumType && (!p.enumValues || p.enumValues->empty()))
    add("parameter with displayType Enum must have enumValues defined");
  // Presence counts here, not content: even an empty enumValues list on a non-enum parameter is
  // reported, while for an enum an empty list is as bad as none.
  if (p.displayType != DisplayType::enumType && p.enumValues)
    add("enumValues must only be defined for parameters with display type Enum");
  // 9
  if (p.isEditable() || p.resettableTo)
    for (const auto& output : outputs)
      if (!output.isWritable()) add("output device property not writable");
  // 10
  if (p.resettableTo && p.isEditable()) add("parameter with resettableTo must not be editable");
  // 11
  if (p.displayType == DisplayType::buttonType && !p.buttonAction) add("button parameter must have a buttonAction defined");
  // The workflow is matched by the name of the parameter itself. An unset buttonAction compares
  // unequal to the value and skips the search.
  if (p.buttonAction == ButtonAction::configuredWorkflow &&
      std::find(configuredWorkflowNames_.begin(), configuredWorkflowNames_.end(), p.name) == configuredWorkflowNames_.end())
    add("No workflow with name configured.");
  if (p.displayType != DisplayType::buttonType && p.buttonAction)
    add("parameters which are not Button type can not have a buttonAction");
  if (p.displayType == DisplayType::buttonType) {
    if (p.getDisplayValue) add("button parameter can not have getDisplayValue function");
    if (p.setDeviceValues) add("button parameter can not have setDeviceValues function");
    // An unset editable is accepted; any set value other than no is reported.
    if (p.editable && *p.editable != Editable::no) add("button parameter can not be defined as editable");
  }
  // 12
  if (p.displayType == DisplayType::textType) {
    // Text parameters may have outputs, but only ones that live outside the device.
    for (const auto& output : outputs)
      if (output.propertyAccessMode != PropertyAccessMode::notOnDevice)
        add("text parameter OutputDeviceProperties can not be on device.");
    if (p.displayTitle) add("text parameter can not have any display titles.");
  }
  return violations_;
}

// Returns at most one line, with all script findings joined in it. A section without a visibility
// rule passes, and one without a title is named 'null' in the text.
std::vector<std::string> SectionValidator::validate() {
  if (!section_.isVisible) return {};
  const auto messages = javaScriptValidator_.getSyntaxErrorMessages(*section_.isVisible, deviceProfile_.propertyNames());
  if (messages.empty()) return {};
  const std::string title = section_.title ? section_.title->en : "null";
  return {"SectionValidator violation (in section with title '" + title + "') \u2013 " +
          "JavaScript syntax error(s) in isVisible: [" + listText(messages) + "]"};
}

// Adds the profile prefix, so callers pass the bare finding. Texts that already carry a complete
// prefix of their own are pushed to violations_ directly instead.
void UiProfileValidator::addViolation(const std::string& text) { violations_.push_back("UiProfileValidator violation - " + text); }

// Nests the section's line inside a profile line, for example "UiProfileValidator violation -
// Invalid section in device data widget: SectionValidator violation ...". The place is the
// reader's only hint to the widget.
void UiProfileValidator::validateSections(const std::string& place, const std::vector<Section>& sections) {
  for (const auto& section : sections)
    for (const auto& violation : SectionValidator(section, javaScriptValidator_, deviceProfile_).validate())
      addViolation("Invalid section in " + place + ": " + violation);
}

// False for an absent name, for a name the device profile does not know, and for a property marked
// notOnDevice.
bool UiProfileValidator::isPropertyOnDevice(const std::optional<std::string>& name) const {
  if (!name) return false;
  const auto property = deviceProfile_.getDevicePropertyByName(*name);
  return property && property->propertyAccessMode != PropertyAccessMode::notOnDevice;
}

// True means a violation. Other display types give false, an enum without enumValues gives true,
// and otherwise the value is compared with the option names, not with their numeric keys.
bool UiProfileValidator::enumValueNotDefinedIfTypeIsEnum(const DisplayParameter& parameter, const std::string& value) {
  if (parameter.displayType != DisplayType::enumType) return false;
  if (!parameter.enumValues) return true;
  return std::none_of(parameter.enumValues->begin(), parameter.enumValues->end(),
                      [&](const auto& option) { return option.second.name == value; });
}

// A parameter that can be read over a channel must be writable over it too. With inputs available
// over nfc and servicePlug but outputs over servicePlug only, one line for nfc results; a channel
// that lacks an input is not judged.
void UiProfileValidator::validateWritabilityOverPhysicalChannels() {
  for (const auto& p : uiProfile_.parameters())
    for (const auto channel : kChannels)
      if (DevicePropertyPhysicalChannelExtension::allAvailableForPhysicalChannel(p.inputDeviceProperties, channel) &&
          !DevicePropertyPhysicalChannelExtension::allAvailableForPhysicalChannel(p.outputDeviceProperties, channel))
        addViolation(p.name + ": All input properties are available over " + toString(channel) +
                     " physical channel, but not all output properties");
}

// Two parameters that write the same property would compete for it, unless one declares it as
// overridden. If A and B both output X, A puts X in seen and B puts it in duplicates; a third
// parameter adds nothing more. All duplicates share one line, in the order they were found.
void UiProfileValidator::validateOutputPropertiesDistinct() {
  std::vector<std::string> seen, duplicates;
  for (const auto& p : uiProfile_.parameters())
    for (const auto& output : p.outputDeviceProperties) {
      // An overridden output is neither compared nor remembered, so the parameter that overrides
      // it cannot cause a duplicate whichever comes first.
      if (p.overriddenDeviceProperties && contains(*p.overriddenDeviceProperties, output)) continue;
      if (std::find(seen.begin(), seen.end(), output.name) != seen.end()) {
        if (std::find(duplicates.begin(), duplicates.end(), output.name) == duplicates.end())
          duplicates.push_back(output.name);
      } else {
        seen.push_back(output.name);
      }
    }
  if (duplicates.empty()) return;
  std::string set;
  for (const auto& d : duplicates) set += (set.empty() ? "" : ", ") + d;
  addViolation(
      "the outputDeviceProperties of the parameters in the UI profile are not distinct from one another. (duplicates: {" +
      set + "})");
}

void UiProfileValidator::validateInputHints() {
  // All names are collected before any hint is read, so a hint may refer to a parameter that comes
  // later. The transparent std::less<> lets contains take a wildcard's text without first making a
  // std::string of it.
  std::set<std::string, std::less<>> names;
  for (const auto& p : uiProfile_.parameters()) names.insert(p.name);
  for (const auto& p : uiProfile_.parameters()) {
    if (!p.inputHint) continue;
    const auto& h = *p.inputHint;
    // English is the one required language; a missing translation becomes a null pointer and is
    // skipped. An unknown name is reported once for each place it occurs in each language.
    for (const auto* text : {&h.en, h.es ? &*h.es : nullptr, h.de ? &*h.de : nullptr, h.fr ? &*h.fr : nullptr,
                             h.it ? &*h.it : nullptr, h.ru ? &*h.ru : nullptr, h.zh ? &*h.zh : nullptr}) {
      if (!text) continue;
      for (const auto& wildcard : text::wildcardFields(*text))
        if (!names.contains(wildcard.inner))
          addViolation("reference to unknown display parameter " + std::string(wildcard.inner) + " in inputHint for " +
                       p.name);
    }
  }
}

// This widget is required, unlike the health, energy and features widgets, whose accessors may
// return null.
void UiProfileValidator::validateDataWidget() {
  const auto& data = uiProfile_.dataWidget();
  const auto messages = javaScriptValidator_.getSyntaxErrorMessages(data.getDeviceImage.code, deviceProfile_.propertyNames());
  if (!messages.empty()) addViolation("JavaScript syntax error(s) in getDeviceImage: [" + listText(messages) + "]");
  if (data.kpiDatapoints.size() < 2) addViolation("kpiDatapoints must include at least 2 parameters");
  // The emptiness test must come first, since front() on an empty vector is undefined.
  if (data.deviceDataSections.empty() || data.deviceDataSections.front().parameters.empty())
    addViolation("deviceDataSections must include at least one section with at least one parameter");
  validateSections("device data widget", data.deviceDataSections);
}

// Without the widget there is nothing to check. The line on getHealthStatus names no parameter and
// is repeated for each one that lacks it. The single section is wrapped in a list to reuse
// validateSections.
void UiProfileValidator::validateHealthWidget() {
  const auto* health = uiProfile_.healthWidget();
  if (!health) return;
  for (const auto& p : health->parameters())
    if (!p.getHealthStatus) addViolation("All parameters in HealthWidget need to have getHealthStatus");
  validateSections("device health widget", {health->section});
}

// Only the structure is checked here: some group must exist and the widget as a whole must have a
// parameter. An empty group beside a filled one is not reported.
void UiProfileValidator::validateEnergyWidget() {
  const auto* energy = uiProfile_.energyWidget();
  if (!energy) return;
  if (energy->datapointGroups.empty()) addViolation("Device Energy Widget must have at least one datapoint group");
  if (energy->parameters().empty())
    addViolation("DatapointGroup in Device Energy Widget must have at least one element in datapoints");
}

// The parameter count is taken over the whole widget, so one filled section satisfies it; the
// visibility rules are then checked section by section.
void UiProfileValidator::validateFeaturesWidget() {
  const auto* features = uiProfile_.featuresWidget();
  if (!features) return;
  if (features->sections.empty()) addViolation("Features Widget must have at least one section");
  if (features->parameters().empty()) addViolation("Features Widget must have at least one parameter in section");
  validateSections("device features widget", features->sections);
}

// Applies as soon as one parameter's button starts the digital ownership workflow.
void UiProfileValidator::validateDigitalOwnership() {
  const auto& ps = uiProfile_.parameters();
  if (std::none_of(ps.begin(), ps.end(), [](const auto& p) { return p.buttonAction == ButtonAction::digitalOwnership; }))
    return;
  const auto property = deviceProfile_.getDevicePropertyByName("NfcSecurityIdentificationCode");
  if (!property) {
    addViolation("Digital ownership workflow requires datapoint NfcSecurityIdentificationCode to be present in device profile");
    // Stops here because the access mode below is read through property.
    return;
  }
  // Each test accepts both, so only that mode passes the two. With qvTunnel alone the EEPROM line
  // is added, with eeprom alone the QV line, and with any other mode both lines.
  const auto mode = property->propertyAccessMode;
  if (mode != PropertyAccessMode::qvTunnel && mode != PropertyAccessMode::both)
    addViolation("Digital ownership workflow requires datapoint NfcSecurityIdentificationCode to be available over QV in device profile");
  if (mode != PropertyAccessMode::eeprom && mode != PropertyAccessMode::both)
    addViolation("Digital ownership workflow requires datapoint NfcSecurityIdentificationCode to be available over EEPROM in device profile");
}

// The sequence of calls fixes the order of the lines. The linter must have been initialised by the
// caller, as validateUiProfile does. The profile, device profile and linter are held by reference
// and must stay alive until the task has finished, because the Trivex check can suspend.
QCoro::Task<std::vector<std::string>> UiProfileValidator::validate() {
  validateWritabilityOverPhysicalChannels();
  validateOutputPropertiesDistinct();
  validateInputHints();
  validateDataWidget();
  validateHealthWidget();
  validateEnergyWidget();
  validateFeaturesWidget();
  const auto& c = uiProfile_.configurations();
  namespace V = WorkflowConfigurationValidators;
  // showScreens, midActivation, midReport and trivexCompatibility add their lines through this
  // object; the remaining checks return theirs.
  if (c.showScreenConfigurations) V::showScreens(*this, *c.showScreenConfigurations);
  validateDigitalOwnership();
  const auto addAll = [this](const std::vector<std::string>& texts) {
    for (const auto& t : texts) addViolation(t);
  };
  if (c.midActivationConfiguration) V::midActivation(*this, *c.midActivationConfiguration);
  if (c.midReportConfiguration) V::midReport(*this, *c.midReportConfiguration);
  // These texts name DisableNfcConfiguration themselves and go in without the profile prefix,
  // unlike those passed to addAll.
  if (c.disableNfcConfiguration)
    for (const auto& t : V::disableNfc(*c.disableNfcConfiguration, deviceProfile_)) violations_.push_back(t);
  if (c.copyPasteConfiguration) addAll(V::copyPaste(*c.copyPasteConfiguration, uiProfile_.parameters(), deviceProfile_));
  if (c.poeActivationWorkflow) addAll(V::poeActivation(*c.poeActivationWorkflow, deviceProfile_));
  if (c.trivexCommissioningConfiguration) {
    // The local shared pointer keeps the object alive across the co_await, also when it came from
    // the service locator; the coroutine receives only a reference.
    std::shared_ptr<CompatibleProfiles> compatible =
        compatibleProfiles_ ? compatibleProfiles_ : ioc::serviceLocator()->get<CompatibleProfiles>();
    co_await V::trivexCompatibility(*this, *c.trivexCommissioningConfiguration, *compatible);
  }
  if (c.preCommissioningConfiguration) {
    // These lines are complete already, so they are appended as they are.
    auto texts = PreCommissioningConfigurationValidator(*c.preCommissioningConfiguration, javaScriptValidator_).validate();
    violations_.insert(violations_.end(), texts.begin(), texts.end());
  }
  if (c.resetConfiguration) addAll(V::reset(*c.resetConfiguration));
  if (c.restartDeviceConfiguration) addAll(V::restart(*c.restartDeviceConfiguration));
  // Returns a copy, so violations() still gives the same lines afterwards.
  co_return std::vector<std::string>(violations_);
}

// Names are still plain strings here, so this is where a misspelt property is caught. Only number,
// string and enum parameters are checked; a parameter with another display type or none is passed
// over.
void UiProfileDtoValidator::validatePropertiesOfDisplayParameters() {
  for (const auto& p : dto_.parameters) {
    if (!p.displayType || (*p.displayType != DisplayType::numberType && *p.displayType != DisplayType::stringType &&
                           *p.displayType != DisplayType::enumType))
      continue;
    const auto check = [&](const std::string& kind, const std::optional<std::vector<std::string>>& names, bool withDefault) {
      std::vector<std::string> list = names.value_or(std::vector<std::string>{});
      // A missing or empty list stands for the property with the parameter's own name. A parameter
      // "speed" without inputs is therefore looked up as "speed". Overridden properties have no
      // such default.
      if (list.empty() && withDefault) list = {p.name};
      std::vector<std::string> distinct;
      // Drops repeats but keeps the order, so each unknown name gives one line per kind.
      for (const auto& n : list)
        if (std::find(distinct.begin(), distinct.end(), n) == distinct.end()) distinct.push_back(n);
      for (const auto& n : distinct)
        if (!deviceProfile_.getDevicePropertyByName(n))
          violations_.push_back(kind + " " + n + " of DisplayParameter " + p.name + " does not exist in the Device Profile " +
                                deviceProfile_.name());
    };
    check("InputDeviceProperty", p.inputDeviceProperties, true);
    // Outputs matter only for a parameter explicitly marked editable; an unset editable skips
    // them.
    if (p.editable == Editable::yes) check("OutputDeviceProperty", p.outputDeviceProperties, true);
    check("OverriddenDeviceProperty", p.overriddenDeviceProperties, false);
  }
}

// The linter is loaded first because the mid activation check runs a script through it. The record
// checks prefix their own lines, so addAll appends them unchanged. The trend check also takes the
// whole record, since it looks up the parameters its datapoints refer to.
QCoro::Task<std::vector<std::string>> UiProfileDtoValidator::validate() {
  co_await javaScriptValidator_.init();
  validatePropertiesOfDisplayParameters();
  const auto& c = dto_.configurations;
  namespace V = WorkflowConfigurationDtoValidators;
  const auto addAll = [this](const std::vector<std::string>& texts) {
    violations_.insert(violations_.end(), texts.begin(), texts.end());
  };
  if (c.midActivationConfiguration) addAll(V::midActivation(*c.midActivationConfiguration, javaScriptValidator_));
  if (c.midReportConfiguration) addAll(V::midReport(*c.midReportConfiguration));
  if (c.disableNfcConfiguration) addAll(V::disableNfc(*c.disableNfcConfiguration));
  if (c.configuredWorkflows) addAll(V::configuredWorkflows(*c.configuredWorkflows));
  if (c.trendConfiguration) addAll(V::trend(dto_, *c.trendConfiguration));
  if (c.simpleCommissioningConfiguration) addAll(V::simpleCommissioning(*c.simpleCommissioningConfiguration));
  if (c.poeActivationWorkflow) addAll(V::poeActivation(*c.poeActivationWorkflow));
  if (c.resetAndRestartConfiguration) addAll(V::resetAndRestart(*c.resetAndRestartConfiguration));
  if (c.trivexCommissioningConfiguration) addAll(V::trivexCommissioning(*c.trivexCommissioningConfiguration));
  co_return std::vector<std::string>(violations_);
}

// Profile findings come first, then those of each parameter in profile order. init() must complete
// before either, as both check scripts. All reference arguments must outlive the returned task.
QCoro::Task<std::vector<std::string>> ProfileValidator::validateUiProfile(const UiProfile& uiProfile,
                                                                          const DeviceProfile& deviceProfile,
                                                                          JavaScriptValidator& javaScriptValidator,
                                                                          std::shared_ptr<CompatibleProfiles> compatibleProfiles) {
  co_await javaScriptValidator.init();
  UiProfileValidator validator(uiProfile, javaScriptValidator, deviceProfile, std::move(compatibleProfiles));
  auto violations = co_await validator.validate();
  // Collected once for all parameters; a button that starts a configured workflow is matched
  // against these names.
  std::vector<std::string> workflowNames = configuredWorkflowNames(uiProfile.configurations());
  for (const auto& p : uiProfile.parameters()) {
    auto more = DisplayParameterValidator(p, deviceProfile.properties(), javaScriptValidator, workflowNames).validate();
    violations.insert(violations.end(), more.begin(), more.end());
  }
  co_return violations;
}

}  // namespace halvex
