/*
 * Turns the guided workflow configurations of a profile into UI models, replacing configured
 * parameters with the display parameter models the caller has already built. Mappers look these up
 * in the `models` list by display parameter, and sections pass through sectionModels, which can
 * also filter them by visibility rule. A mapper that returns an optional gives none when a
 * parameter it requires has no model, so its result is never handed out with such a parameter
 * missing. Workflow overrides are resolved against the device profile instead.
 */
#include "application/profiles/dynamic_ui_engine/guided_workflow_mappers.h"

#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"

namespace halvex {
namespace {

using DisplayPropertyUiModelHelper::firstOrNullByDisplayParameter;

// The sections as shown: without evaluating visibility rules when `presentation` is none.
std::vector<SectionUiModel> sectionModels(const std::vector<Section>& sections, const std::vector<DisplayParameterUiModel>& models,
                                          const DeviceConfigurationPresentation* presentation, bool showUnknownParameters) {
  std::vector<SectionUiModel> mapped;
  for (const auto& section : sections) {
    // Visibility is tested first, so a hidden section is never mapped.
    if (presentation && !SectionToUiModelMapper::evaluateVisibility(section, *presentation)) continue;
    // The section mapper can return none as well. Such a section is left out, so positions in the
    // result need not match those in `sections`.
    if (auto model = SectionToUiModelMapper::mapSectionToSectionUiModel(section, models, showUnknownParameters))
      mapped.push_back(std::move(*model));
  }
  return mapped;
}

// Selections can nest: an application may lead to a further selection, which is mapped by the same
// function. The recursion ends at applications without a next selection.
std::vector<TrivexApplicationSelectionConfigurationUiModel> selectionModels(
    const std::vector<TrivexApplicationSelectionConfiguration>& selections) {
  std::vector<TrivexApplicationSelectionConfigurationUiModel> mapped;
  for (const auto& selection : selections) {
    TrivexApplicationSelectionConfigurationUiModel model{selection.sectionTitle, {}};
    for (const auto& application : selection.applications) {
      TrivexApplicationUiModel applicationModel{application.name, application.workflowId, std::nullopt};
      // An absent next selection stays none, while an empty one becomes an empty list, so the two
      // remain distinguishable in the model.
      if (application.nextSelection) applicationModel.nextSelection = selectionModels(*application.nextSelection);
      model.applications.push_back(std::move(applicationModel));
    }
    mapped.push_back(std::move(model));
  }
  return mapped;
}

// Resolves property names and integer texts to typed values, all or nothing: if the second of two
// entries names an unknown property, the first is discarded too and the result is none. No
// overrides at all is not a failure and gives an empty list.
std::optional<std::vector<PropertyToValueMap>> overrideValues(const std::vector<TextPairs>& overrides,
                                                              const DeviceProfile& deviceProfile) {
  std::vector<PropertyToValueMap> maps;
  for (const auto& entry : overrides) {
    PropertyToValueMap values;
    for (const auto& [name, text] : entry) {
      const auto property = deviceProfile.getDevicePropertyByName(name);
      const auto number = overrideInteger(text);
      if (!property || !number) return std::nullopt;
      // The integer is stored as written in the profile; no scaling or offset is applied here.
      values.set(*property, NumberPropertyValue{static_cast<double>(*number)});
    }
    maps.push_back(std::move(values));
  }
  return maps;
}

}  // namespace

// Every step is kept, even when all its sections are hidden, so the steps of the model match the
// configured ones in number and order.
ConfiguredWorkflowUiModel ConfiguredWorkflowUiModelMapper::mapToUiModel(const ConfigurableWorkflowConfiguration& workflow,
                                                                        const std::vector<DisplayParameterUiModel>& models,
                                                                        const DeviceConfigurationPresentation& presentation) {
  ConfiguredWorkflowUiModel model{workflow.name, workflow.isExpectingPoweredDevice, workflow.isExpectingCloudConnectivity, {}};
  for (const auto& step : workflow.steps)
    model.steps.push_back({step.type, sectionModels(step.sections, models, &presentation, false)});
  return model;
}

// The identifier is the only required part: without its model there is no screen, whereas missing
// sections merely shorten the list.
std::optional<ShowScreenConfigurationUiModel> ShowScreenConfigurationUiModelMapper::mapToUiModel(
    const ScreenConfiguration& screen, const std::vector<DisplayParameterUiModel>& models,
    const DeviceConfigurationPresentation& presentation) {
  const auto* identifier = firstOrNullByDisplayParameter(models, &screen.identifier, false, true);
  if (!identifier) return std::nullopt;
  return ShowScreenConfigurationUiModel{*identifier, screen.subtitle, sectionModels(screen.sections, models, &presentation, false)};
}

// Compares the device's current value with the configured one. An unresolved property, a
// configured value that gives no number, or a device value that is absent or not numeric all count
// as "not a MID device". With 1 configured, a numeric 1.0 matches but a text "1" does not.
bool MidActivationUiModelMapper::isMidDevice(const MidActivationConfiguration& configuration,
                                             const DeviceConfiguration& deviceConfiguration) {
  const auto expected = numberOfConfiguredValue(configuration.midDeviceCheckParameterIsMidDeviceValue);
  const auto property = configuration.midDeviceCheckParameter.property();
  if (!expected || !property) return false;
  const auto value = deviceConfiguration.getValueByPropertyName(property->name);
  const auto* number = value ? std::get_if<NumberPropertyValue>(&*value) : nullptr;
  return number && number->value == *expected;
}

// Gives a model only when all four parameters have one and the device passes isMidDevice. The lock
// and device check models are required to exist but are not part of the result.
std::optional<MidActivationUiModel> MidActivationUiModelMapper::mapToUiModel(const MidActivationConfiguration& configuration,
                                                                             const std::vector<DisplayParameterUiModel>& models,
                                                                             const DeviceConfigurationPresentation& presentation) {
  const auto* locked = firstOrNullByDisplayParameter(models, &configuration.midLockedCheckParameter);
  const auto* deviceCheck = firstOrNullByDisplayParameter(models, &configuration.midDeviceCheckParameter);
  const auto* activate = firstOrNullByDisplayParameter(models, &configuration.activateDevice);
  const auto* commissioningTime = firstOrNullByDisplayParameter(models, &configuration.commissioningTime, false, true);
  if (!locked || !deviceCheck || !activate || !commissioningTime) return std::nullopt;
  // The check reads the device configuration itself rather than the value in `deviceCheck`, so it
  // does not depend on how that parameter is displayed.
  if (!isMidDevice(configuration, presentation.deviceConfiguration())) return std::nullopt;
  // Configure sections are mapped with unknown parameters shown, review sections without them.
  return MidActivationUiModel{*activate, configuration.activateDeviceValue, *commissioningTime,
                              sectionModels(configuration.configureSections, models, &presentation, true),
                              sectionModels(configuration.reviewSections, models, &presentation, false)};
}

// Works without a presentation, so no visibility rule is evaluated and the report's sections do
// not depend on one. Each content definition is kept, even if none of its parameters has a value.
MidReportUiModel MidReportConfigurationUiModelMapper::mapToUiModel(const MidReportConfiguration& configuration,
                                                                   const std::vector<DisplayParameterUiModel>& models) {
  MidReportUiModel model;
  for (const auto& definition : configuration.contentDefinitions) {
    MidReportContentDefinitionUiModel mapped{definition.id, sectionModels(definition.informationSections, models, nullptr, true),
                                             sectionModels(definition.additionalInformationSections, models, nullptr, true), {}};
    for (const auto& [key, parameter] : definition.parameterMapping) {
      const auto* found = firstOrNullByDisplayParameter(models, &parameter);
      // A parameter without a model or without a value gets no entry, so a reader of the mapping
      // must expect keys to be absent.
      if (found && found->hasValue()) mapped.parameterMapping.emplace_back(key, *found);
    }
    model.contentDefinitions.push_back(std::move(mapped));
  }
  for (const auto& t : configuration.templates)
    model.templates.push_back(MidReportTemplateUiModel{t.name, t.id, t.language, t.contentDefinitionId});
  return model;
}

// Needs the device profile rather than a presentation: overrides are resolved to its properties,
// and the configuration sections are mapped without visibility rules.
TrivexCommissioningUiModel TrivexCommissioningUiModelMapper::mapToUiModel(const TrivexCommissioningConfiguration& configuration,
                                                                          const std::vector<DisplayParameterUiModel>& models,
                                                                          const DeviceProfile& deviceProfile) {
  TrivexCommissioningUiModel model;
  model.applicationSelection = selectionModels(configuration.applicationSelection);
  for (const auto& workflow : configuration.workflows) {
    auto overrides = overrideValues(workflow.overrides, deviceProfile);
    // A workflow with an override that cannot be resolved is dropped as a whole, so it is never
    // listed with only part of its values. The other workflows are unaffected.
    if (!overrides) continue;
    model.workflows.push_back(TrivexWorkflowConfigurationUiModel{
        workflow.id, workflow.warning, workflow.compatibleProfiles, workflow.steps,
        sectionModels(workflow.configurationSections, models, nullptr, true), std::move(*overrides)});
  }
  return model;
}

// All eight number parameters and the stop motor parameter must be found with the expected widget
// kind; one that is missing or of another kind means no calibration model.
std::optional<ActiveVavCalibrationUiModel> ActiveVavCalibrationConfigurationUiModelMapper::mapToUiModel(
    const ActiveVavCalibrationConfiguration& configuration, const DeviceConfigurationPresentation& presentation,
    const std::vector<DisplayParameterUiModel>& models) {
  // A model of the wrong kind is treated like a missing one, so the code below can rely on numbers
  // being numbers and on the stop motor having options.
  const auto modelOf = [&](const DisplayParameter& parameter, WidgetType kind) -> const DisplayParameterUiModel* {
    const auto* found = firstOrNullByDisplayParameter(models, &parameter, true, true);
    return found && found->kind == kind ? found : nullptr;
  };
  // The order matters: `found` is filled in this order and read by index when the model is built.
  // A parameter added or moved here must be added or moved there as well.
  const DisplayParameter* numbers[] = {&configuration.deltaPressureAtVolumeNominalParameter,
                                       &configuration.volumeNominalParameter,
                                       &configuration.volumeReferenceParameter,
                                       &configuration.minimalAirVolumeParameter,
                                       &configuration.measurementsNumberParameter,
                                       &configuration.measurementsFrequencyParameter,
                                       &configuration.actualFlowParameter,
                                       &configuration.actualPressureParameter};
  std::vector<DisplayParameterUiModel> found;
  // Stops at the first parameter without a usable model, so after the loop `found` holds one entry
  // per parameter and the indices 0 to 7 are valid.
  for (const auto* parameter : numbers) {
    const auto* model = modelOf(*parameter, WidgetType::number);
    if (!model) return std::nullopt;
    found.push_back(*model);
  }
  // The configured value is a zero-based position in the options. With three options, 0 to 2 are
  // accepted, while -1 and 3 give no model. The size is cast to a signed type so that the
  // comparison is made between signed numbers.
  const auto* stopMotor = modelOf(configuration.stopMotorParameter, WidgetType::optionsList);
  // The option at this position is written to stop the motor: one that does not exist must never be.
  if (!stopMotor || configuration.stopMotorParameterValue < 0 ||
      configuration.stopMotorParameterValue >= static_cast<int64_t>(stopMotor->options.size()))
    return std::nullopt;
  // Initialised by position: the entries of `found` have to line up with the field order of the
  // model, and a swap between two number parameters would still compile.
  return ActiveVavCalibrationUiModel{found[0],
                                     found[1],
                                     found[2],
                                     found[3],
                                     found[4],
                                     found[5],
                                     found[6],
                                     found[7],
                                     *stopMotor,
                                     configuration.stopMotorParameterValue,
                                     configuration.calibrationWithCharacteristics,
                                     sectionModels(configuration.sections, models, &presentation, false)};
}

// Always gives a model; if all sections are hidden or cannot be mapped, both sides are simply
// empty.
PreCommissioningUiModel PreCommissioningUiModelMapper::mapToUiModel(const PreCommissioningConfiguration& configuration,
                                                                    const std::vector<DisplayParameterUiModel>& models,
                                                                    const DeviceConfigurationPresentation& presentation) {
  return PreCommissioningUiModel{sectionModels(configuration.sectionsLeft, models, &presentation, false),
                                 sectionModels(configuration.sectionsRight, models, &presentation, false)};
}

}  // namespace halvex
