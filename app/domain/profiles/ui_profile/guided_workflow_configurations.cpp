/*
 * Turns the workflow records read from a profile into domain configurations, and parses the number
 * texts such configurations carry. Each adapter walks its DTO once: parameter names go through the
 * repository, labels through the string adapter, section lists through SectionAdapter, and
 * remaining values are copied. Application selections nest, so they are converted and compared
 * recursively. The two number parsers share one trimming helper and return nullopt rather than a
 * partly read number.
 */
#include "domain/profiles/ui_profile/guided_workflow_configurations.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "domain/profiles/ui_profile/ui_profile_adapter.h"

namespace halvex {
namespace {

// Narrows a begin/end window from both sides and copies it once: for " 12 " the window ends as 1
// to 3 and gives "12". In an all-blank text the first loop reaches the end, the second does not
// run, and the result is empty. The unsigned char cast is needed because std::isspace is undefined
// for negative char values.
std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// The enumerator's number is the index into the word table, so a new step type must take the same
// position in both.
std::string toString(ConfigurableWorkflowStepType type) {
  return configurableWorkflowStepTypeWords().at(static_cast<size_t>(type));
}

// A number is returned as it is and a text is parsed after trimming; a missing value or one of
// another kind gives nullopt.
std::optional<double> numberOfConfiguredValue(const std::optional<PlainValue>& value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (!value->is_string()) return std::nullopt;
  const std::string text = trimmed(value->get<std::string>());
  double number = 0;
  // std::from_chars does not accept a leading plus, so it is skipped: "+2.5" is read from the 2.
  // The decimal separator is a point whatever the locale.
  const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
  // The whole text has to be consumed: "12 V" stops after 12 and "2,5" after 2, so both give
  // nullopt. The finite check is needed because from_chars also reads "inf" and "nan"
  // successfully.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
    return std::nullopt;
  return number;
}

std::string TrivexDhvDdv::profileName() const {
  // The longest result is 12 characters of prefix, 16 hex digits, an underscore and 16 more
  // digits, 45 plus the terminator, so even negative or oversized values fit.
  char buffer[48];
  // The widths pad but do not cut: dhv 4 and ddv 4063273 (hex 3E0029) give
  // "PROFILE_DDV_04_3E0029". The casts match the llX format where int64_t is a plain long.
  std::snprintf(buffer, sizeof buffer, "PROFILE_DDV_%02llX_%06llX", static_cast<unsigned long long>(dhv),
                static_cast<unsigned long long>(ddv));
  return buffer;
}

// Comparing nextSelection calls the selection operator below, which compares applications again,
// so whole trees are compared down to the leaves. A new field has to be added here by hand, since
// this operator is not defaulted.
bool TrivexApplication::operator==(const TrivexApplication& other) const {
  return name == other.name && workflowId == other.workflowId && nextSelection == other.nextSelection;
}

bool TrivexApplicationSelectionConfiguration::operator==(const TrivexApplicationSelectionConfiguration& other) const {
  return sectionTitle == other.sectionTitle && message == other.message && applications == other.applications;
}

std::optional<int64_t> overrideInteger(const std::string& text) {
  const std::string digits = trimmed(text);
  int64_t value = 0;
  const char* begin = digits.data() + (!digits.empty() && digits[0] == '+' ? 1 : 0);
  // After a skipped plus something other than a minus must follow. Without this check "+-5" would
  // be read as -5, because from_chars takes the minus itself; a lone "+" ends here too.
  if (begin != digits.data() && (digits.size() < 2 || digits[1] == '-')) return std::nullopt;
  auto [end, error] = std::from_chars(begin, digits.data() + digits.size(), value);
  // "12.5" stops at the point and 9223372036854775808 exceeds int64_t, so both give nullopt, while
  // " +7 " gives 7 and "-3" gives -3.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

namespace WorkflowConfigurationAdapters {
namespace {

// Converts one level of the selection tree and calls itself for the levels below, keeping the
// order of selections and applications. Recursion ends at applications without a nextSelection or
// with an empty one.
std::vector<TrivexApplicationSelectionConfiguration> toSelections(
    const std::vector<TrivexApplicationSelectionConfigurationDto>& dtos, const TranslatedStringAdapter& strings) {
  std::vector<TrivexApplicationSelectionConfiguration> selections;
  for (const auto& dto : dtos) {
    TrivexApplicationSelectionConfiguration selection{strings.fromLabel(dto.sectionTitle), strings.fromNullableDto(dto.message), {}};
    for (const auto& application : dto.applications) {
      TrivexApplication converted{strings.fromLabel(application.name), application.workflowId, std::nullopt};
      // An absent nextSelection stays nullopt, while a present but empty one becomes an empty
      // vector, so the two remain distinguishable.
      if (application.nextSelection) converted.nextSelection = toSelections(*application.nextSelection, strings);
      selection.applications.push_back(std::move(converted));
    }
    selections.push_back(std::move(selection));
  }
  return selections;
}

}  // namespace

ConfigurableWorkflowConfiguration toConfigurableWorkflowConfiguration(const ConfigurableWorkflowConfigurationDto& dto,
                                                                      const DisplayParameterRepository& parameters,
                                                                      const TranslatedStringAdapter& strings) {
  // The fields are filled by position. The three flags are neighbours of the same type, so
  // reordering them in the struct would swap their meaning without a compile error.
  ConfigurableWorkflowConfiguration workflow{dto.name, dto.workflowTitle, dto.isButtonPrimary, dto.isExpectingPoweredDevice,
                                             dto.isExpectingCloudConnectivity, {}};
  // The step type is cast by number, so the DTO's type must use the same numbers as
  // ConfigurableWorkflowStepType: configuration 0, write 1, success 2.
  for (const auto& step : dto.steps)
    workflow.steps.push_back({static_cast<ConfigurableWorkflowStepType>(step.type),
                              SectionAdapter::toSections(step.sections, parameters, strings)});
  return workflow;
}

ScreenConfiguration toScreenConfiguration(const ScreenConfigurationDto& dto, const DisplayParameterRepository& parameters,
                                          const TranslatedStringAdapter& strings) {
  ScreenConfiguration screen;
  // The identifier is resolved like any other parameter, so a screen needs a matching entry in the
  // repository.
  screen.identifier = parameters.getParameter(dto.identifier);
  screen.subtitle = strings.fromNullableDto(dto.subtitle);
  screen.sections = SectionAdapter::toSections(dto.sections, parameters, strings);
  return screen;
}

MidActivationConfiguration toMidActivationConfiguration(const MidActivationConfigurationDto& dto,
                                                        const DisplayParameterRepository& parameters,
                                                        const TranslatedStringAdapter& strings) {
  MidActivationConfiguration c;
  c.midDeviceCheckParameter = parameters.getParameter(dto.midDeviceCheckParameter);
  c.midLockedCheckParameter = parameters.getParameter(dto.midLockedCheckParameter);
  c.activateDevice = parameters.getParameter(dto.activateDevice);
  c.commissioningTime = parameters.getParameter(dto.commissioningTime);
  c.configureSections = SectionAdapter::toSections(dto.configureSections, parameters, strings);
  c.reviewSections = SectionAdapter::toSections(dto.reviewSections, parameters, strings);
  c.timerDuration = dto.timerDuration;
  // The two expected values stay as raw optional values here; they are neither converted to
  // numbers nor checked.
  c.midDeviceCheckParameterIsMidDeviceValue = dto.midDeviceCheckParameterIsMidDeviceValue;
  c.midLockedCheckParameterActivatedValue = dto.midLockedCheckParameterActivatedValue;
  c.activateDeviceValue = dto.activateDeviceValue;
  // Copied as it stands. Nothing here removes duplicates, so the rule that each name occurs once
  // must already hold in the DTO.
  c.beforeWriteOutputDeviceProperties = dto.beforeWriteOutputDeviceProperties;
  c.beforeWriteSetDeviceValues = dto.beforeWriteSetDeviceValues;
  return c;
}

MidReportConfiguration toMidReportConfiguration(const MidReportConfigurationDto& dto,
                                                const DisplayParameterRepository& parameters,
                                                const TranslatedStringAdapter& strings) {
  MidReportConfiguration c;
  for (const auto& definition : dto.contentDefinitions) {
    MidReportContentDefinition converted;
    converted.informationSections = SectionAdapter::toSections(definition.informationSections, parameters, strings);
    converted.additionalInformationSections =
        SectionAdapter::toSections(definition.additionalInformationSections, parameters, strings);
    // Only the parameter name is resolved; the report key is kept as text. Pairs are appended in
    // iteration order, without looking for a repeated key.
    for (const auto& [key, name] : definition.parameterMapping) converted.parameterMapping.emplace_back(key, parameters.getParameter(name));
    converted.id = definition.id;
    c.contentDefinitions.push_back(std::move(converted));
  }
  // The link from a template to its content definition stays an id text; it is not looked up among
  // the definitions converted above.
  for (const auto& t : dto.templates)
    c.templates.push_back(MidReportTemplate{strings.fromLabel(t.name), t.id, t.language, t.contentDefinitionId});
  c.templateTitle = strings.fromLabel(dto.templateTitle);
  return c;
}

TrivexCommissioningConfiguration toTrivexCommissioningConfiguration(const TrivexCommissioningConfigurationDto& dto,
                                                                    const DisplayParameterRepository& parameters,
                                                                    const TranslatedStringAdapter& strings) {
  TrivexCommissioningConfiguration c;
  for (const auto& w : dto.workflows) {
    TrivexWorkflowConfiguration workflow;
    workflow.id = w.id;
    workflow.subtitle = strings.fromNullableDto(w.subtitle);
    workflow.warning = strings.fromNullableDto(w.warning);
    workflow.configurationSections = SectionAdapter::toSections(w.configurationSections, parameters, strings);
    if (w.compatibleProfiles) {
      // Created before the loop so that a list that is present but empty does not turn into an
      // absent one.
      workflow.compatibleProfiles.emplace();
      for (const auto& v : *w.compatibleProfiles) workflow.compatibleProfiles->push_back(TrivexDhvDdv{v.dhv, v.ddv});
    }
    workflow.steps = w.steps;
    // Override values remain texts at this point; overrideInteger is the parser for them, and a
    // bad text does not stop the conversion here.
    workflow.overrides = w.overrides;
    c.workflows.push_back(std::move(workflow));
  }
  c.applicationSelection = toSelections(dto.applicationSelection, strings);
  return c;
}

PreCommissioningConfiguration toPreCommissioningConfiguration(const PreCommissioningConfigurationDto& dto,
                                                              const DisplayParameterRepository& parameters,
                                                              const TranslatedStringAdapter& strings) {
  PreCommissioningConfiguration c;
  for (const auto& [column, mapping] : dto.productionFileMappings) {
    // The limits are passed on as texts, and the value map starts absent so that it exists only if
    // the DTO has one.
    ProductionFileMapping converted{parameters.getParameter(mapping.parameter), mapping.minValue, mapping.maxValue, std::nullopt};
    if (mapping.valueMap) {
      converted.valueMap.emplace();
      // The left side is the raw text and stays untouched; only the label it stands for is
      // resolved.
      for (const auto& [text, label] : *mapping.valueMap) converted.valueMap->emplace_back(text, strings.fromLabel(label));
    }
    c.productionFileMappings.emplace_back(column, std::move(converted));
  }
  c.sectionsLeft = SectionAdapter::toSections(dto.sectionsLeft, parameters, strings);
  c.sectionsRight = SectionAdapter::toSections(dto.sectionsRight, parameters, strings);
  c.productionFileGroups = dto.productionFileGroups;
  c.shouldWriteRs485CommunicationParameters = dto.shouldWriteRs485CommunicationParameters;
  return c;
}

ActiveVavCalibrationConfiguration toActiveVavCalibrationConfiguration(const ActiveVavCalibrationConfigurationDto& dto,
                                                                      const DisplayParameterRepository& parameters,
                                                                      const TranslatedStringAdapter& strings) {
  ActiveVavCalibrationConfiguration c;
  // None of these parameters is optional in the result, so each name is looked up unconditionally.
  c.deltaPressureAtVolumeNominalParameter = parameters.getParameter(dto.deltaPressureAtVolumeNominalParameter);
  c.volumeNominalParameter = parameters.getParameter(dto.volumeNominalParameter);
  c.volumeReferenceParameter = parameters.getParameter(dto.volumeReferenceParameter);
  c.minimalAirVolumeParameter = parameters.getParameter(dto.minimalAirVolumeParameter);
  c.measurementsNumberParameter = parameters.getParameter(dto.measurementsNumberParameter);
  c.measurementsFrequencyParameter = parameters.getParameter(dto.measurementsFrequencyParameter);
  c.actualFlowParameter = parameters.getParameter(dto.actualFlowParameter);
  c.actualPressureParameter = parameters.getParameter(dto.actualPressureParameter);
  c.stopMotorParameter = parameters.getParameter(dto.stopMotorParameter);
  c.sections = SectionAdapter::toSections(dto.sections, parameters, strings);
  c.stopMotorParameterValue = dto.stopMotorParameterValue;
  // An omitted flag becomes false, so the result no longer shows whether the profile left it out.
  c.calibrationWithCharacteristics = dto.calibrationWithCharacteristics.value_or(false);
  return c;
}

}  // namespace WorkflowConfigurationAdapters

}  // namespace halvex
