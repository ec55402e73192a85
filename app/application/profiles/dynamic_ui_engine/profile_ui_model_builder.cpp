/*
 * Turns a UI profile and one device's configuration into the models its screens draw. The flow
 * starts in execute, which builds one presentation and one context and maps the profile's
 * parameters to models first; panels and workflows come afterwards and pick from that finished
 * list. Picking goes by equality of the display parameter, so a panel gets a copy of a model built
 * earlier and does not evaluate the value again. Visibility, value, editability and health are
 * therefore settled once per parameter, from the same presentation. The parameter loop has to run
 * before the mappers that receive the list.
 */
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"

#include "application/use_cases/device/get_is_device_read_only_use_case.h"

#include <set>
#include <stdexcept>

#include "domain/units/unit_converter.h"
#include "shared/extensions/text_scanning.h"

namespace halvex {
namespace {

// A parameter without inputs passes, since the loop finds nothing missing. One input without a
// value is enough to fail.
bool allInputsHaveValues(const DisplayParameter& parameter, const DeviceConfiguration& configuration) {
  for (const auto& p : parameter.inputDeviceProperties)
    if (!configuration.getValueByPropertyName(p.name)) return false;
  return true;
}

// While the device is unpowered, the access modes of the outputs are not consulted. With power,
// one output that is not read-write on the current physical channel blocks the whole parameter,
// because an edit would have to write all of its outputs.
bool evaluateEditable(const DisplayParameter& parameter, const UiModelContext& context) {
  if (context.isDeviceReadOnly || !parameter.isEditable()) return false;
  if (!context.presentation.isPowered()) return true;
  const auto channel = context.presentation.deviceConfiguration().physicalChannel();
  for (const auto& output : parameter.outputDeviceProperties) {
    // Outputs that do not live on the device have no bus access to check, so they must not block
    // editing.
    if (output.propertyAccessMode == PropertyAccessMode::notOnDevice) continue;
    if (output.getQvBusAccessMode(channel) != AccessMode::availableReadWrite) return false;
  }
  return true;
}

// A missing input, a failed evaluation and an empty result all end as the default value, so
// callers have a single case for "nothing to show". The inputs are checked first, so the parameter
// is not evaluated on partial data.
ParameterValue evaluateValue(const DisplayParameter& parameter, const UiModelContext& context) {
  if (!allInputsHaveValues(parameter, context.presentation.deviceConfiguration())) return {};
  const auto result = context.presentation.getParameterValue(parameter);
  if (!result.isSuccess() || !result.value()) return {};
  return *result.value();
}

// Gives the text handed to the health evaluation. A translated value contributes its name and not
// its wording, so the outcome does not depend on a language. A number or a missing value gives an
// empty text.
std::string displayValueText(const ParameterValue& value) {
  if (const auto* t = std::get_if<TranslatedString>(&value)) return t->name.value_or("");
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* serial = std::get_if<SerialNumber>(&value)) return serial->representation();
  return "";
}

// The result is always set: a parameter without a health rule, one without a value and a failed
// evaluation all report noValue.
std::optional<ParameterHealthState> evaluateHealth(const DisplayParameter& parameter, const ParameterValue& value,
                                                   const UiModelContext& context) {
  if (!parameter.getHealthStatus || std::holds_alternative<std::monostate>(value)) return ParameterHealthState::noValue;
  const auto result = context.presentation.getHealthStatus(parameter, displayValueText(value));
  if (!result.isSuccess() || !result.value()) return ParameterHealthState::noValue;
  return *result.value();
}

// A number in the user's unit, rounded and with the locale's separator; other values as text.
std::string formatForText(const DisplayParameter& parameter, const ParameterValue& value, const UiModelContext& context) {
  // Conversion comes before rounding, so that the digits are cut in the unit the user sees and not
  // in the unit of the profile.
  if (const auto* number = std::get_if<double>(&value)) {
    const double converted = units::UnitConverter(context.unitSettings).convert(parameter, *number);
    return context.rounder.roundAndFormat(parameter, context.unitSettings, converted);
  }
  if (const auto* t = std::get_if<TranslatedString>(&value)) return t->en;
  return textForm(value);
}

// A hint written in the profile wins over the bounds. Otherwise the bounds are converted and
// formatted like values, so the hint matches the unit the user types in: a minimum of 5 alone,
// with no conversion and no decimals, gives ">= 5". With neither bound there is no hint.
std::optional<TranslatedString> inputHintOf(const DisplayParameter& parameter, const UiModelContext& context) {
  if (parameter.inputHint) return DisplayParameterUiModelMapper::replaceWildcards(*parameter.inputHint, context);
  std::string text;
  if (parameter.minValue && parameter.maxValue) {
    text = formatForText(parameter, *parameter.minValue, context) + " \u2013 " +
           formatForText(parameter, *parameter.maxValue, context);
  } else if (parameter.minValue) {
    text = ">= " + formatForText(parameter, *parameter.minValue, context);
  } else if (parameter.maxValue) {
    text = "<= " + formatForText(parameter, *parameter.maxValue, context);
  } else {
    return std::nullopt;
  }
  TranslatedString hint = TranslatedString::simple(text);
  // This text is assembled from numbers, so the hint is left without a name.
  hint.name.reset();
  return hint;
}

// The title decides: without it, a text or an image in the profile is ignored.
std::optional<ParameterDescription> descriptionOf(const DisplayParameter& parameter, const UiModelContext& context) {
  if (!parameter.descriptionTitle) return std::nullopt;
  ParameterDescription description{*parameter.descriptionTitle, std::nullopt, std::nullopt};
  if (parameter.descriptionText)
    description.text = DisplayParameterUiModelMapper::replaceWildcards(*parameter.descriptionText, context);
  if (parameter.descriptionImage) description.imagePath = "assets/images/" + *parameter.descriptionImage + ".png";
  return description;
}

// Copies the text between wildcards unchanged and puts the value in place of each wildcard. In
// "Max ${a} m" the field starts at 4 and is 4 long; with "5" for a, the output is "Max " plus "5",
// and copying resumes at 8, giving "Max 5 m". A name without a value is dropped from the text. The
// fields must arrive in ascending order without overlap, or the length passed to substr would wrap
// around.
std::string replaceIn(const std::string& text, const std::map<std::string, std::string, std::less<>>& values) {
  std::string out;
  size_t last = 0;
  for (const auto& wildcard : text::wildcardFields(text)) {
    out += text.substr(last, wildcard.position - last);
    const auto found = values.find(wildcard.inner);
    if (found != values.end()) out += found->second;
    last = wildcard.position + wildcard.length;
  }
  return out + text.substr(last);
}

}  // namespace

// Values are read from the presentation and not from the parameter models, because hints and
// descriptions are filled in while those models are still being built. The names are collected
// from the English text alone, so a wildcard that appears only in another language finds no value
// and vanishes there.
TranslatedString DisplayParameterUiModelMapper::replaceWildcards(const TranslatedString& text, const UiModelContext& context) {
  std::set<std::string, std::less<>> names;
  for (const auto& wildcard : text::wildcardFields(text.en)) names.emplace(wildcard.inner);
  std::map<std::string, std::string, std::less<>> values;
  for (const auto& parameter : context.uiProfile.parameters()) {
    // The first parameter of a name that yields a value wins. An earlier namesake without a value
    // stores nothing, so a later one can still supply it.
    if (!names.count(parameter.name) || values.count(parameter.name)) continue;
    const auto result = context.presentation.getParameterValue(parameter);
    if (!result.isSuccess() || !result.value() || std::holds_alternative<std::monostate>(*result.value())) continue;
    values[parameter.name] = formatForText(parameter, *result.value(), context);
  }
  TranslatedString out;
  out.name = text.name;
  out.en = replaceIn(text.en, values);
  // A language without its own text gets the English one with the values already filled in, so
  // each language field of the result is set.
  const auto language = [&](const std::optional<std::string>& own) { return replaceIn(own.value_or(text.en), values); };
  out.es = language(text.es);
  out.de = language(text.de);
  out.fr = language(text.fr);
  out.it = language(text.it);
  out.ru = language(text.ru);
  out.zh = language(text.zh);
  return out;
}

// The simulated connection is decided first, and the read-only flag plays no part in that branch.
// A commissioning button stays disabled in both restricted cases, whatever its action allows. On a
// writable device outside that branch, a button is enabled even without an action.
bool DisplayParameterUiModelMapper::isButtonEnabled(bool areWorkflowsEnabledForDemoMode, bool isSimulatedConnection,
                                                    bool isDeviceReadOnly, const DisplayParameter& parameter) {
  // Commissioning is recognised by the name of the title, so renaming that label in a profile
  // changes which buttons are blocked.
  const bool isCommissioning = parameter.displayTitle && parameter.displayTitle->name == "label_Commissioning";
  if (isSimulatedConnection && !areWorkflowsEnabledForDemoMode)
    return parameter.buttonAction && attributesOf(*parameter.buttonAction).availableInDemoMode && !isCommissioning;
  if (!isDeviceReadOnly) return true;
  return parameter.buttonAction && attributesOf(*parameter.buttonAction).availableForReadOnlyDevice && !isCommissioning;
}

// Buttons, warnings and comments return early and carry no hint, description or health state. An
// invisible parameter still gets a model, with its flag off, so that a lookup can ask for it
// explicitly.
DisplayParameterUiModel DisplayParameterUiModelMapper::mapToUiModel(const DisplayParameter& parameter,
                                                                    const UiModelContext& context) {
  DisplayParameterUiModel model;
  model.displayParameter = parameter;
  model.kind = widgetTypeOf(parameter.displayType);
  const bool editable = evaluateEditable(parameter, context);
  const ParameterValue value = evaluateValue(parameter, context);
  const bool visible = MapperHelper::isVisible(parameter.isVisible, context.presentation);
  model.isVisible = visible;
  switch (model.kind) {
    case WidgetType::button:
      model.displayTitle = parameter.displayTitle;
      model.buttonAction = parameter.buttonAction;
      model.isEnabled = isButtonEnabled(context.areWorkflowsEnabledForDemoMode, context.isSimulatedConnection,
                                        context.isDeviceReadOnly, parameter);
      return model;
    case WidgetType::warning:
      model.displayTitle = parameter.displayTitle;
      return model;
    case WidgetType::comment:
      // A comment accepts plain text only; any other type of value leaves the model without one.
      if (const auto* text = std::get_if<std::string>(&value)) model.value = *text;
      model.editable = editable;
      return model;
    default: break;
  }
  model.displayTitle = parameter.displayTitle;
  model.editable = editable;
  model.inputHint = inputHintOf(parameter, context);
  model.parameterDescription = descriptionOf(parameter, context);
  model.healthStatus = evaluateHealth(parameter, value, context);
  if (model.kind == WidgetType::optionsList) {
    // Nothing here catches this, so a single such parameter ends execute without a model for the
    // device.
    if (!parameter.enumValues) throw std::invalid_argument("Invalid UI profile");
    for (const auto& [key, text] : *parameter.enumValues) model.options.push_back(text);
    // The value must be a translated text, like the options themselves. Other types are not
    // converted and leave the list without a selection.
    if (std::holds_alternative<TranslatedString>(value)) model.value = value;
  } else if (model.kind == WidgetType::number) {
    // The number stays in the profile's unit here; no conversion or rounding is applied to the
    // stored value.
    if (std::holds_alternative<double>(value)) model.value = value;
    model.displayUnit = parameter.displayUnit;
    model.decimalDigits = parameter.decimalDigits.value_or(0);
  } else {
    // Text widgets hold translated text, so plain strings and serial numbers are wrapped. A number
    // reaching this branch leaves the model without a value.
    if (const auto* t = std::get_if<TranslatedString>(&value)) model.value = *t;
    else if (const auto* s = std::get_if<std::string>(&value)) model.value = TranslatedString::simple(*s);
    // The placeholder of a serial number not read yet is no value, not a text of its groups.
    else if (const auto* serial = std::get_if<SerialNumber>(&value); serial && !(*serial == SerialNumber::unknown()))
      model.value = TranslatedString::simple(serial->representation());
  }
  return model;
}

// A hidden or unknown match does not end the search: a later equal model may still qualify. The
// result points into the given vector and becomes invalid when that vector reallocates or is
// destroyed.
const DisplayParameterUiModel* DisplayPropertyUiModelHelper::firstOrNullByDisplayParameter(
    const std::vector<DisplayParameterUiModel>& models, const DisplayParameter* parameter, bool includeInvisible,
    bool includeUnknown) {
  if (!parameter) return nullptr;
  for (const auto& model : models) {
    if (!(model.displayParameter == *parameter)) continue;
    if (!model.isVisible && !includeInvisible) continue;
    // Buttons and warnings never receive a value in mapToUiModel, so without this exception they
    // would count as unknown and drop out.
    const bool known = model.hasValue() || model.kind == WidgetType::button || model.kind == WidgetType::warning;
    if (!known && !includeUnknown) continue;
    return &model;
  }
  return nullptr;
}

// The result follows the order of the requested parameters, not that of the models, and a
// parameter listed twice appears twice. Invisible models are left out whatever the flag says.
std::vector<DisplayParameterUiModel> DisplayPropertyUiModelHelper::filterByDisplayParameters(
    const std::vector<DisplayParameterUiModel>& models, const std::vector<DisplayParameter>& parameters,
    bool showUnknownParameters) {
  std::vector<DisplayParameterUiModel> found;
  for (const auto& parameter : parameters)
    if (const auto* model = firstOrNullByDisplayParameter(models, &parameter, false, showUnknownParameters))
      found.push_back(*model);
  return found;
}

// A section with nothing left to show gives no model, which spares the screens an empty heading.
// The section's own visibility condition is not looked at here; callers ask evaluateVisibility for
// it.
std::optional<SectionUiModel> SectionToUiModelMapper::mapSectionToSectionUiModel(
    const Section& section, const std::vector<DisplayParameterUiModel>& models, bool showUnknownParameters) {
  auto parameters = DisplayPropertyUiModelHelper::filterByDisplayParameters(models, section.parameters, showUnknownParameters);
  if (parameters.empty()) return std::nullopt;
  return SectionUiModel{section.title, std::move(parameters)};
}

bool SectionToUiModelMapper::evaluateVisibility(const Section& section, const DeviceConfigurationPresentation& presentation) {
  return MapperHelper::isVisible(section.isVisible, presentation);
}

bool isDeviceReadOnly(const DeviceConfiguration& configuration) {
  return GetIsDeviceReadOnlyUseCaseImpl(configuration).execute();
}

// A null rounder is replaced by a default one, because execute dereferences it without a check.
BuildProfileUiModelUseCase::BuildProfileUiModelUseCase(Input input,
                                                       std::shared_ptr<const units::LocalizedNumberRounder> rounder)
    : input_(std::move(input)),
      rounder_(rounder ? std::move(rounder) : std::make_shared<const units::LocalizedNumberRounder>()) {}

// Works from the stored input and leaves it unchanged, so repeated calls start afresh and each
// returns its own model.
ProfileUiModel BuildProfileUiModelUseCase::execute() const {
  const DeviceConfigurationPresentation presentation(input_.deviceConfiguration, input_.isDevicePowered,
                                                     input_.debugModeActive, input_.javaScriptExecutor, input_.user);
  const UiProfile& profile = input_.uiProfile;
  ProfileUiModel model;
  // Must be set before the context is built, since the context copies the flag and would otherwise
  // carry false into the edit and button checks.
  model.isDeviceReadOnly = isDeviceReadOnly(input_.deviceConfiguration);
  // Refers to locals and members, so it is good only during this call.
  const UiModelContext context{profile,
                               presentation,
                               input_.unitSettings,
                               *rounder_,
                               model.isDeviceReadOnly,
                               input_.areWorkflowsEnabledForDemoMode,
                               input_.isSimulatedConnection};
  for (const auto& parameter : profile.parameters())
    model.displayParameters.push_back(DisplayParameterUiModelMapper::mapToUiModel(parameter, context));
  // From here on the list no longer grows, so pointers into it stay valid while the panels are
  // mapped.
  const auto& models = model.displayParameters;

  const DataWidget& data = profile.dataWidget();
  for (const auto& section : data.deviceDataSections) {
    if (!SectionToUiModelMapper::evaluateVisibility(section, presentation)) continue;
    // Unknown values are allowed, so a visible section keeps its rows before the device has been
    // read.
    if (auto mapped = SectionToUiModelMapper::mapSectionToSectionUiModel(section, models, true))
      model.dataWidgetUiModel.sections.push_back(std::move(*mapped));
  }
  model.dataWidgetUiModel.kpiParameters = DisplayPropertyUiModelHelper::filterByDisplayParameters(models, data.kpiDatapoints, true);
  model.dataWidgetUiModel.deviceImage = MapperHelper::getDeviceImage(data, presentation);
  model.dataWidgetUiModel.isDevicePowered = presentation.isPowered();

  if (const auto* health = profile.healthWidget()) {
    // The panel is left unset when the section has no visible parameter.
    if (auto section = SectionToUiModelMapper::mapSectionToSectionUiModel(health->section, models, true))
      model.healthWidgetUiModel = HealthWidgetUiModel{std::move(*section)};
  }
  // An unpowered device still gets the panel, but without parameters. With power, the first
  // visible group is used alone: if the first of three is hidden and the others are visible, only
  // the second is shown.
  if (const auto* energy = profile.energyWidget()) {
    EnergyWidgetUiModel energyModel;
    if (presentation.isPowered()) {
      for (const auto& group : energy->datapointGroups) {
        if (!MapperHelper::isVisible(group.isVisible, presentation)) continue;
        energyModel.parameters = DisplayPropertyUiModelHelper::filterByDisplayParameters(models, group.parameters, true);
        break;
      }
    }
    model.energyWidgetUiModel = std::move(energyModel);
  }
  if (const auto* features = profile.featuresWidget()) {
    FeaturesWidgetUiModel featuresModel;
    for (const auto& section : features->sections)
      if (auto mapped = SectionToUiModelMapper::mapSectionToSectionUiModel(section, models, true))
        featuresModel.sections.push_back(std::move(*mapped));
    model.featuresWidgetUiModel = std::move(featuresModel);
  }
  const auto& configurations = profile.configurations();
  if (configurations.midActivationConfiguration)
    model.midActivationUiModel =
        MidActivationUiModelMapper::mapToUiModel(*configurations.midActivationConfiguration, models, presentation);
  if (configurations.midReportConfiguration)
    model.midReportUiModel = MidReportConfigurationUiModelMapper::mapToUiModel(*configurations.midReportConfiguration, models);
  if (configurations.configuredWorkflows) {
    // Creating the list first keeps "no workflows configured" (unset) apart from "configured but
    // empty".
    model.configuredWorkflowUiModels.emplace();
    for (const auto& workflow : *configurations.configuredWorkflows)
      model.configuredWorkflowUiModels->push_back(ConfiguredWorkflowUiModelMapper::mapToUiModel(workflow, models, presentation));
  }
  model.liveTrendWorkflowUiModel = LiveTrendWorkflowUiModelMapper::mapToLiveTrendWorkflowUiModel(profile, models, presentation);
  if (configurations.copyPasteConfiguration)
    model.copyPasteConfigurationUiModel = CopyPasteConfigurationUiModelMapper::mapToUiModel(*configurations.copyPasteConfiguration);
  if (configurations.poeActivationWorkflow)
    model.poeActivationWorkflowUiModel = PoeActivationUiModelMapper::mapToUiModel(*configurations.poeActivationWorkflow, models);
  // The mapper needs the device profile, so without one the model stays unset even though the
  // configuration exists.
  if (configurations.trivexCommissioningConfiguration && input_.deviceConfiguration.deviceProfile())
    model.trivexCommissioningUiModel = TrivexCommissioningUiModelMapper::mapToUiModel(
        *configurations.trivexCommissioningConfiguration, models, *input_.deviceConfiguration.deviceProfile());
  if (configurations.activeVavCalibrationConfiguration)
    model.activeVavCalibrationUiModel = ActiveVavCalibrationConfigurationUiModelMapper::mapToUiModel(
        *configurations.activeVavCalibrationConfiguration, presentation, models);
  if (configurations.showScreenConfigurations) {
    model.showScreenConfigurationUiModels.emplace();
    // Screens that cannot be opened are skipped, so this list can be shorter than the configured
    // one, or empty.
    for (const auto& screen : *configurations.showScreenConfigurations)
      if (auto mapped = ShowScreenConfigurationUiModelMapper::mapToUiModel(screen, models, presentation))
        model.showScreenConfigurationUiModels->push_back(std::move(*mapped));
  }
  if (configurations.preCommissioningConfiguration)
    model.preCommissioningUiModel =
        PreCommissioningUiModelMapper::mapToUiModel(*configurations.preCommissioningConfiguration, models, presentation);
  // Without metadata both texts stay empty.
  if (const auto& metadata = input_.deviceConfiguration.metadata()) {
    model.serialNumber = metadata->serialNumber().shownRepresentation();
    model.deviceType = metadata->deviceType();
  }
  return model;
}

}  // namespace halvex
