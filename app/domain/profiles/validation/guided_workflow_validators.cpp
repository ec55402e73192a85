/*
 * Checks the configurations of guided workflows and collects the findings as readable texts
 * instead of ending at the first one. The DTO functions look only at the raw configuration and
 * return their texts, while the profile functions take the built configuration and append to the
 * UiProfileValidator they are given, which also supplies the device profile and the JavaScript
 * validator. The compatibility check is a coroutine because it loads other profiles on the way.
 * The pre-commissioning validator gathers its texts in a member that its three checks share and
 * validate() returns.
 */
#include "domain/profiles/validation/guided_workflow_validators.h"

#include <algorithm>
#include <functional>
#include <set>

#include "domain/profiles/validation/ui_profile_validator.h"

namespace halvex {
namespace {

// Sits between the validator name and the finding, blanks and en dash included, as in
// "MidReportConfigurationDtoValidator violation – templates must not be empty". The findings added
// through UiProfileValidator do not use it.
const std::string kDash = " violation \u2013 ";

// Linear search with DeviceProperty's own ==, so what counts as the same data point is decided by
// that operator and not by the name alone.
bool containsProperty(const std::vector<DeviceProperty>& properties, const DeviceProperty& property) {
  return std::find(properties.begin(), properties.end(), property) != properties.end();
}

// Tests for a subset, not for equality: extra entries in all do no harm, order and repetition do
// not matter, and an empty wanted list is contained in everything.
bool containsAll(const std::vector<DeviceProperty>& all, const std::vector<DeviceProperty>& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [&](const DeviceProperty& p) { return containsProperty(all, p); });
}

// An absent value is written as "null", so a finding can still show what was configured.
std::string valueText(const std::optional<PlainValue>& value) { return value ? textForm(*value) : "null"; }

// Whether a configured check value stands for one of an Enum parameter's options: compared by number
// with the option keys, as the device's data point is compared when the workflow runs.
bool isEnumOption(const DisplayParameter& parameter, const std::optional<PlainValue>& value) {
  // The optional is tested before it is dereferenced, and a missing option list counts as no
  // match. With the option keys 0 and 1, a value that converts to 1.0 matches, while 2.0 or 1.5
  // does not.
  const auto number = numberOfConfiguredValue(value);
  if (!number || !parameter.enumValues) return false;
  return std::any_of(parameter.enumValues->begin(), parameter.enumValues->end(),
                     [&](const auto& option) { return static_cast<double>(option.first) == *number; });
}

// The first parameter of each section that matches; the finding of the last section that has one.
const DisplayParameter* lastSectionsFirstMatch(const std::vector<Section>& sections,
                                               const std::function<bool(const DisplayParameter&)>& matches) {
  // Points into the caller's sections, so it stays usable only while they are unchanged. It is
  // null when no parameter matches.
  const DisplayParameter* finding = nullptr;
  for (const auto& section : sections)
    for (const auto& parameter : section.parameters)
      if (matches(parameter)) {
        // Overwrites the finding of an earlier section, and the break leaves only the inner loop.
        // If B matches in section [A, B], C and D match in [C, D] and nothing matches in [E], the
        // result is C.
        finding = &parameter;
        break;
      }
  return finding;
}

}  // namespace

namespace WorkflowConfigurationDtoValidators {

// Applies the rules for the list as a whole first, then those for single workflows. An empty list
// passes, since both sizes are 0 and the loop has nothing to visit.
std::vector<std::string> configuredWorkflows(const std::vector<ConfigurableWorkflowConfigurationDto>& workflows) {
  const std::string prefix = "ConfigurableWorkflowConfigurationDtoValidator" + kDash;
  std::vector<std::string> out;
  std::set<std::string> names;
  for (const auto& w : workflows) names.insert(w.name);
  // The set drops repeated names, so the names a, a, b leave 2 entries for 3 workflows. The
  // finding is added once, however many names are repeated, and does not say which.
  if (names.size() != workflows.size()) out.push_back(prefix + "names must be unique");
  for (const auto& w : workflows) {
    if (w.name.empty()) out.push_back(prefix + "name must not be empty");
    if (w.steps.empty()) out.push_back(prefix + "steps must not be empty");
    // none_of is true for an empty range, so a workflow without steps gets this finding as well as
    // the one for empty steps.
    if (std::none_of(w.steps.begin(), w.steps.end(),
                     [](const auto& s) { return s.type == ConfigurableWorkflowStepTypeDto::success; }))
      out.push_back(prefix + "steps must contain at least one success step");
  }
  return out;
}

// Checks that the fields are filled in and that the script parses. Whether the check values fit
// their parameters can be judged only on the built configuration, which the function of the same
// name in WorkflowConfigurationValidators does.
std::vector<std::string> midActivation(const MidActivationConfigurationDto& dto, JavaScriptValidator& javaScriptValidator) {
  const std::string prefix = "MidActivationConfigurationDtoValidator" + kDash;
  std::vector<std::string> out;
  if (dto.timerDuration < 1) out.push_back(prefix + "timerDuration must be greater than 0");
  if (dto.midDeviceCheckParameter.empty()) out.push_back(prefix + "midDeviceCheckParameter must not be empty");
  if (!dto.midDeviceCheckParameterIsMidDeviceValue)
    out.push_back(prefix + "midDeviceCheckParameterIsMidDeviceValue must not be null");
  if (dto.midLockedCheckParameter.empty()) out.push_back(prefix + "midLockedCheckParameter must not be empty");
  if (!dto.midLockedCheckParameterActivatedValue)
    out.push_back(prefix + "midLockedCheckParameterActivatedValue must not be null");
  if (dto.activateDevice.empty()) out.push_back(prefix + "activateDevice must not be empty");
  if (dto.commissioningTime.empty()) out.push_back(prefix + "commissioningTime must not be empty");
  // The script is optional: without one there is nothing to parse. If there is one, the configured
  // output property names go to the syntax check with it, and its messages are joined into a
  // single finding.
  if (dto.beforeWriteSetDeviceValues) {
    const auto messages =
        javaScriptValidator.getSyntaxErrorMessages(*dto.beforeWriteSetDeviceValues, dto.beforeWriteOutputDeviceProperties);
    if (!messages.empty())
      out.push_back(prefix + "JavaScript syntax error(s) in beforeWriteSetDeviceValues: [" + listText(messages) + "]");
  }
  return out;
}

// The content definitions must be walked before the templates, because the walk fills the set of
// ids that the uniqueness test and the template references rely on.
std::vector<std::string> midReport(const MidReportConfigurationDto& dto) {
  const std::string prefix = "MidReportConfigurationDtoValidator" + kDash;
  std::vector<std::string> out;
  const auto add = [&](const std::string& text) { out.push_back(prefix + text); };
  if (dto.templateTitle.empty()) add("templateTitle must not be empty");
  if (dto.contentDefinitions.empty()) add("contentDefinitions must not be empty");
  std::set<std::string> ids;
  for (const auto& d : dto.contentDefinitions) {
    ids.insert(d.id);
    if (d.id.empty()) add("contentDefinition.id must not be empty");
    if (d.informationSections.empty()) add("contentDefinition.informationSections must not be empty");
    for (const auto& s : d.informationSections)
      if (s.parameters.empty()) add("informationSection.parameters must not be empty");
    if (d.additionalInformationSections.empty()) add("contentDefinition.additionalInformationSections must not be empty");
    for (const auto& s : d.additionalInformationSections)
      if (s.parameters.empty()) add("additionalInformationSection.parameters must not be empty");
    if (d.parameterMapping.empty()) add("contentDefinition.parameterMapping must not be empty");
  }
  // Compares after the walk, when the set is complete. Two definitions with the id "a" leave 1 id
  // for 2 definitions, and two empty ids count as duplicates in the same way.
  if (ids.size() != dto.contentDefinitions.size()) add("contentDefinition.id must be unique");
  if (dto.templates.empty()) add("templates must not be empty");
  for (const auto& t : dto.templates) {
    if (t.name.empty()) add("template.name must not be empty");
    if (t.id.empty()) add("template.id must not be empty");
    if (t.contentDefinitionId.empty()) add("template.contentDefinitionId must not be empty");
    // The reference must match a definition id exactly. An empty reference therefore yields this
    // finding too, in addition to the one above, unless a definition itself has an empty id.
    if (!ids.count(t.contentDefinitionId)) add("template.contentDefinitionId must be one of contentDefinitions.id");
  }
  return out;
}

// Covers the shape of the configuration without any device profile. Whether the override keys name
// real data points is left to trivexCompatibility, which has the profile at hand.
std::vector<std::string> trivexCommissioning(const TrivexCommissioningConfigurationDto& dto) {
  const std::string prefix = "TrivexCommissioningConfigurationDtoValidator" + kDash;
  std::vector<std::string> out;
  const auto add = [&](const std::string& text) { out.push_back(prefix + text); };
  if (dto.workflows.empty()) add("workflowList must not be empty");
  if (dto.applicationSelection.empty()) add("applicationList must not be empty");
  for (const auto& w : dto.workflows) {
    if (w.steps != 1 && w.steps != 2) add("workflow.steps must be either 1 or 2");
    if (w.configurationSections.empty()) add("workflow.configurationSections must not be empty");
    // There must be one override map per step: steps 2 with a single map gives 1 != 2 and a
    // finding. The test is separate from the range test above, so steps 3 with three maps is
    // reported only for its range.
    if (static_cast<int64_t>(w.overrides.size()) != w.steps) add("workflow.overrides must have the same length as the value of steps");
    // The run writes these values to the devices: a text that is no integer must never become a number.
    for (const auto& entry : w.overrides)
      for (const auto& [key, value] : entry)
        if (!overrideInteger(value)) add("workflow.overrides value of " + key + " must be an integer (" + value + ")");
  }
  for (const auto& selection : dto.applicationSelection) {
    if (selection.applications.empty()) add("applicationSelection.applications must not be empty");
    for (const auto& application : selection.applications) {
      // Together with the next test this demands exactly one of the two: an application either
      // leads to a workflow or opens a further selection.
      if (!application.workflowId && !application.nextSelection)
        add("application.workflowId and application.nextSelection must not be null at the same time");
      if (application.workflowId && application.nextSelection)
        add("application.workflowId and application.nextSelection can not be both set at the same time");
    }
  }
  return out;
}

}  // namespace WorkflowConfigurationDtoValidators

namespace WorkflowConfigurationValidators {

// Looks at the overall shape of the screens first, then hands the sections of each one to
// validateSections, with the screen's name in the label so that findings can be traced back to it.
void showScreens(UiProfileValidator& validator, const std::vector<ScreenConfiguration>& screens) {
  if (screens.empty()) validator.addViolation("showScreenConfigurations must have at least one screenConfiguration");
  for (const auto& screen : screens) {
    // The empty test must come first, as front() on an empty vector is undefined. Only the first
    // section is examined for parameters here.
    if (screen.sections.empty() || screen.sections.front().parameters.empty())
      validator.addViolation("screenConfiguration must have at least one section and at least one parameter in the section");
    validator.validateSections("show screen configuration (" + screen.identifier.name + ")", screen.sections);
  }
}

// Adds findings in a fixed order: the two check values, the two parameters to be written, then the
// two section lists.
void midActivation(UiProfileValidator& validator, const MidActivationConfiguration& c) {
  // Shared by both check values, with the two keys serving only to name the fields in the text.
  // For an enum parameter with the option keys 0 and 1, a value of 2 is reported.
  const auto checkValue = [&](const DisplayParameter& parameter, const std::optional<PlainValue>& value,
                              const std::string& valueKey, const std::string& parameterKey) {
    const std::string head = "MidActivationConfiguration." + valueKey + " (" + valueText(value) + ")";
    const std::string tail = "MidActivationConfiguration." + parameterKey + " (" + parameter.name + ")";
    if (parameter.displayType == DisplayType::enumType) {
      // An absent value is no option, so an enum parameter reports it as "null". For other display
      // types an absent value passes here; the DTO check is the one that reports it as null.
      if (!isEnumOption(parameter, value)) validator.addViolation(head + " is not a valid enum value for " + tail);
    } else if (value && !numberOfConfiguredValue(value)) {
      // The device's value is a number; a value that is none could never match it.
      validator.addViolation(head + " is not a number to compare with " + tail);
    }
  };
  checkValue(c.midLockedCheckParameter, c.midLockedCheckParameterActivatedValue, "midLockedCheckParameterActivatedValue",
             "midLockedCheckParameter");
  checkValue(c.midDeviceCheckParameter, c.midDeviceCheckParameterIsMidDeviceValue, "midDeviceCheckParameterIsMidDeviceValue",
             "midDeviceCheckParameter");
  const auto parameterText = [](const std::string& key, const DisplayParameter& p) {
    return "MidActivationConfiguration." + key + " parameter (" + p.name + ")";
  };
  if (!c.activateDevice.isEditable()) validator.addViolation(parameterText("activateDevice", c.activateDevice) + " is not editable");
  if (c.activateDevice.outputDeviceProperties.size() > 1)
    validator.addViolation(parameterText("activateDevice", c.activateDevice) + " has more than one outputDeviceProperty");
  // The number type is demanded of activateDevice only; commissioningTime is checked just for
  // being editable and for its count of output properties.
  if (c.activateDevice.displayType != DisplayType::numberType)
    validator.addViolation(parameterText("activateDevice", c.activateDevice) + " is not of type number");
  if (!c.commissioningTime.isEditable())
    validator.addViolation(parameterText("commissioningTime", c.commissioningTime) + " is not editable");
  if (c.commissioningTime.outputDeviceProperties.size() > 1)
    validator.addViolation(parameterText("commissioningTime", c.commissioningTime) + " has more than one outputDeviceProperty");
  // Parameters to be configured must be editable, except warnings, which are exempt from the rule.
  // The helper returns one parameter, so there is at most one finding for the whole list, however
  // many parameters break the rule.
  if (const auto* p = lastSectionsFirstMatch(c.configureSections, [](const DisplayParameter& p) {
        return !p.isEditable() && p.displayType != DisplayType::warningType;
      }))
    validator.addViolation("MidActivationConfiguration.configureSections contain a parameter that is not editable (" + p->name + ")");
  // The opposite rule to the one for configureSections: nothing in the review may be editable, and
  // there is no exemption for warnings.
  if (const auto* p = lastSectionsFirstMatch(c.reviewSections, [](const DisplayParameter& p) { return p.isEditable(); }))
    validator.addViolation("MidActivationConfiguration.reviewSections contain a parameter that is editable (" + p->name + ")");
}

// Requires that report parameters which refer to a data point on the device are read-only. Both
// kinds of sections go through the same walk, and the key tells them apart in the text.
void midReport(UiProfileValidator& validator, const MidReportConfiguration& c) {
  const auto walk = [&](const std::vector<Section>& sections, const std::string& key) {
    for (const auto& section : sections)
      for (const auto& p : section.parameters) {
        if (!p.isEditable()) continue;
        const auto property = p.property();
        // An editable parameter is accepted if it has no property or if its property is not on the
        // device. The first operand also guards the dereference in the second.
        if (property && validator.isPropertyOnDevice(property->name))
          validator.addViolation("MidReportConfiguration." + key + " contain a parameter that is on the device and not read-only (" +
                                 p.name + ")");
      }
  };
  for (const auto& definition : c.contentDefinitions) {
    walk(definition.informationSections, "informationSections");
    walk(definition.additionalInformationSections, "additionalInformationSections");
  }
}

namespace {

// Every attribute by which two data points of the same name may be read or written differently.
void compareProperties(UiProfileValidator& validator, const std::string& head, const DeviceProperty& own,
                       const DeviceProperty& compatible, const std::string& profile) {
  // The profile name follows the text directly, which is why the texts below end with a blank. The
  // tests are independent, so one data point can give several findings.
  const auto differs = [&](const char* text) { validator.addViolation(head + text + profile); };
  if (own.propertyAccessMode != compatible.propertyAccessMode) differs(" has different access mode in compatible profile ");
  if (own.numberOfBytes != compatible.numberOfBytes) differs(" has different length in compatible profile ");
  if (own.poolId != compatible.poolId) differs(" has different value for field poolId in compatible profile ");
  if (own.readOperation != compatible.readOperation || own.writeOperation != compatible.writeOperation)
    differs(" has different qvOperation for read or write in compatible profile ");
  if (own.scaling != compatible.scaling) differs(" has different scalingFactor in compatible profile ");
  if (own.offset != compatible.offset) differs(" has different offsetValue in compatible profile ");
}

// Compares one parameter of a workflow with its namesake in a compatible profile, first at the
// level of the UI profile, then for its data points at the level of the two device profiles.
void compareParameter(UiProfileValidator& validator, const std::string& workflow, const DisplayParameter& parameter,
                      const UiProfile& compatibleUi, const DeviceProfile& compatibleDevice, const std::string& profile) {
  const std::string head = "Trivex workflow not compatible: " + workflow;
  const auto& others = compatibleUi.parameters();
  const auto other = std::find_if(others.begin(), others.end(), [&](const auto& p) { return p.name == parameter.name; });
  if (other == others.end()) {
    validator.addViolation(head + " Display parameter: " + parameter.name + " not found in compatible profile " + profile);
    // Without a namesake there is nothing to compare with, and other must not be dereferenced when
    // it equals end(), so the data points of this parameter are not examined either.
    return;
  }
  // One-way test: the compatible parameter may have further data points, but must have those of
  // this one. The same holds for the outputs below.
  if (!containsAll(other->inputDeviceProperties, parameter.inputDeviceProperties))
    validator.addViolation(head + " Not all input device parameters of " + parameter.toString() +
                           " found in compatibleDisplayParameter " + profile);
  if (!containsAll(other->outputDeviceProperties, parameter.outputDeviceProperties))
    validator.addViolation(head + " Not all output device parameters of " + parameter.toString() +
                           " found in compatibleDisplayParameter " + profile);
  std::vector<DeviceProperty> properties = parameter.inputDeviceProperties;
  properties.insert(properties.end(), parameter.outputDeviceProperties.begin(), parameter.outputDeviceProperties.end());
  for (const auto& property : properties) {
    const std::string propertyHead = head + " Device property: " + property.name;
    // Both sides are looked up by name in their device profiles, so the attributes compared come
    // from there and not from the copies held by the display parameter. A miss on either side ends
    // the work on this data point only.
    const auto own = validator.deviceProfile().getDevicePropertyByName(property.name);
    if (!own) {
      validator.addViolation(propertyHead + " not found in device profile");
      continue;
    }
    const auto compatible = compatibleDevice.getDevicePropertyByName(property.name);
    if (!compatible) {
      validator.addViolation(propertyHead + " not found in compatible profile " + profile);
      continue;
    }
    compareProperties(validator, propertyHead, *own, *compatible, profile);
  }
}

}  // namespace

// The arguments are references, and the coroutine uses them again after it resumes, so the
// validator, the configuration and the profile loader must outlive the returned task. Findings are
// complete only once the task has finished.
QCoro::Task<void> trivexCompatibility(UiProfileValidator& validator, const TrivexCommissioningConfiguration& configuration,
                                      CompatibleProfiles& compatibleProfiles) {
  for (const auto& workflow : configuration.workflows) {
    const std::string head = "Trivex workflow not compatible: " + workflow.id;
    if (workflow.compatibleProfiles) {
      for (const auto& version : *workflow.compatibleProfiles) {
        const std::string profile = version.profileName();
        auto deviceTask = compatibleProfiles.loadInternalDeviceProfile(profile);
        DeviceProfilePtr compatibleDevice = co_await std::move(deviceTask);
        // A null pointer means the profile could not be found. That is a finding and not a stop:
        // the remaining versions are still compared. The test must come before the UI profile is
        // loaded, which needs the device profile, and before the dereference below.
        if (!compatibleDevice) {
          validator.addViolation("Trivex workflow not compatible: could not find compatible device profile: " + profile);
          continue;
        }
        auto uiTask = compatibleProfiles.loadUiProfile(compatibleDevice, profile);
        const UiProfile compatibleUi = co_await std::move(uiTask);
        for (const auto& section : workflow.configurationSections)
          for (const auto& parameter : section.parameters)
            compareParameter(validator, workflow.id, parameter, compatibleUi, *compatibleDevice, profile);
      }
    }
    // Runs once per workflow against the validator's own device profile, whether or not compatible
    // profiles are configured.
    for (const auto& section : workflow.configurationSections)
      for (const auto& message : SectionValidator(section, validator.javaScriptValidator(), validator.deviceProfile()).validate())
        validator.addViolation(head + " Invalid section in " + (section.title ? section.title->en : "null") + ": " + message);
    // Guards front() below, which is undefined on an empty vector. The continue skips just the
    // override keys of this workflow; the next workflow is still checked.
    if (workflow.overrides.empty()) {
      validator.addViolation(head + " Overrides must have at least one element");
      continue;
    }
    // The keys are names of data points and must exist in the validator's own device profile. The
    // values play no part here.
    for (const auto& [key, value] : workflow.overrides.front())
      if (!validator.deviceProfile().getDevicePropertyByName(key))
        validator.addViolation(head + " Override device property: " + key + " not found in device profile");
  }
}

}  // namespace WorkflowConfigurationValidators

// Adds the common prefix in one place. Findings on mappings bring a second one, giving
// "preCommissioningConfiguration violation: productionFileMapping <column> violation: ...".
void PreCommissioningConfigurationValidator::add(const std::string& text) {
  violations_.push_back("preCommissioningConfiguration violation: " + text);
}

// A rule counts as valid when the syntax check returns no messages. The names of all mapped
// columns are passed along with it, including the column the rule belongs to.
bool PreCommissioningConfigurationValidator::isValidRule(const std::string& rule) {
  std::vector<std::string> columns;
  for (const auto& [column, mapping] : configuration_.productionFileMappings) columns.push_back(column);
  return javaScriptValidator_.getSyntaxErrorMessages(rule, columns).empty();
}

void PreCommissioningConfigurationValidator::validateProductionFileMappings() {
  if (configuration_.productionFileMappings.empty()) add("productionFileMappings must not be empty");
  for (const auto& [column, mapping] : configuration_.productionFileMappings) {
    const auto& p = mapping.parameter;
    // The init-capture copies the column name under its own name, because before C++20 a lambda
    // cannot capture a structured binding directly. The copy also keeps the prefix independent of
    // the loop variable.
    const auto entry = [&, column = column](const std::string& text) { add("productionFileMapping " + column + " violation: " + text); };
    const auto notSupported = [&](const char* key, const char* type) {
      entry(std::string(key) + " is not supported for parameter " + p.name + " with displayType " + type);
    };
    // Decides which settings fit the parameter's type: numbers may have limits but no valueMap,
    // strings may have none of the three, and enums need a valueMap and take no limits. There is
    // no default, so a display type without a case would pass without a finding.
    switch (p.displayType) {
      case DisplayType::numberType:
        if (mapping.valueMap) notSupported("valueMap", "numberType");
        // The limits are JavaScript rules and not plain numbers, so they are checked for syntax
        // only. An absent limit is fine.
        if (mapping.minValue && !isValidRule(*mapping.minValue)) entry("minValue is not valid JavaScript code");
        if (mapping.maxValue && !isValidRule(*mapping.maxValue)) entry("maxValue is not valid JavaScript code");
        break;
      case DisplayType::stringType:
        if (mapping.minValue) notSupported("minValue", "stringType");
        if (mapping.maxValue) notSupported("maxValue", "stringType");
        if (mapping.valueMap) notSupported("valueMap", "stringType");
        break;
      case DisplayType::enumType:
        if (mapping.minValue) notSupported("minValue", "enumType");
        if (mapping.maxValue) notSupported("maxValue", "enumType");
        if (!mapping.valueMap) {
          entry("valueMap must be provided for parameter " + p.name + " with displayType enumType");
          // Leaves the switch, not just the if, so that the absent map is not dereferenced below.
          // The break for missing enumValues protects the option list in the same way.
          break;
        }
        if (!p.enumValues) {
          entry("valueMap is defined but the corresponding parameter " + p.name + " has no enumValues");
          break;
        }
        // Compares whole labels with the option labels, not with the option keys. With the options
        // 0 = Off and 1 = On, an entry mapping "yes" to On passes, while one mapping "x" to Auto
        // is reported.
        for (const auto& [text, label] : *mapping.valueMap)
          if (std::none_of(p.enumValues->begin(), p.enumValues->end(), [&](const auto& o) { return o.second == label; }))
            entry("valueMap value " + label.name.value_or("null") + " is not contained in the enumValues of the corresponding parameter " +
                  p.name);
        break;
      case DisplayType::buttonType:
      case DisplayType::warningType:
      case DisplayType::textType: {
        // Indexed by the numeric value of the display type, so the order here must match the
        // enumerators of DisplayType. A new or moved enumerator needs the same change in this
        // array, otherwise the text names the wrong type or the index runs past the end.
        static const char* const members[] = {"numberType", "stringType", "enumType", "buttonType", "warningType", "textType"};
        entry(std::string("displayType ") + members[static_cast<size_t>(p.displayType)] + " of parameter " + p.name +
              " is not supported");
        break;
      }
    }
  }
}

// Groups are optional, and without them there is nothing to check. A grouped name must be a mapped
// column and may occur only once across all groups taken together.
void PreCommissioningConfigurationValidator::validateProductionFileGroups() {
  if (!configuration_.productionFileGroups) return;
  const auto& mappings = configuration_.productionFileMappings;
  // A vector of pairs instead of a map keeps the names in the order they were first met, and the
  // findings on repeated names come out in that order.
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& group : *configuration_.productionFileGroups)
    for (const auto& name : group) {
      if (std::none_of(mappings.begin(), mappings.end(), [&](const auto& m) { return m.first == name; }))
        add("productionFileGroup violation: " + name + " is not contained in the productionFileMappings");
      // Counts over all groups, so a repeat within one group and one in another group weigh the
      // same. The groups [A, B] and [A] give A a count of 2 and thus one finding that says "2
      // times".
      auto counted = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == name; });
      if (counted == counts.end()) counts.emplace_back(name, 1);
      else ++counted->second;
    }
  for (const auto& [name, count] : counts)
    if (count > 1)
      add("productionFileGroup violation: " + name + " is contained " + std::to_string(count) + " times in the productionFileGroups");
}

void PreCommissioningConfigurationValidator::validateLeftAndRightSections() {
  // Holds pointers to both section lists with their names, so that left and right go through the
  // same rules and the lists are not copied.
  const std::pair<const char*, const std::vector<Section>*> lists[] = {{"sectionsLeft", &configuration_.sectionsLeft},
                                                                       {"sectionsRight", &configuration_.sectionsRight}};
  for (const auto& [list, sections] : lists) {
    if (sections->empty()) add(std::string(list) + " must not be empty");
    for (const auto& section : *sections) {
      if (!section.title) add(std::string(list) + " has a section without title");
      // Independent of the title test: a section with neither title nor parameters gives two
      // findings, the second naming it "null".
      if (section.parameters.empty())
        add("section " + (section.title ? section.title->name.value_or("null") : std::string("null")) + " of " + list +
            " has no parameters");
    }
  }
}

// The order of the calls fixes the order of the texts. The member is not cleared first, so a
// second call on the same object would return the earlier findings again along with the new ones;
// use a fresh object for each run.
std::vector<std::string> PreCommissioningConfigurationValidator::validate() {
  validateProductionFileMappings();
  validateProductionFileGroups();
  validateLeftAndRightSections();
  return violations_;
}

}  // namespace halvex
