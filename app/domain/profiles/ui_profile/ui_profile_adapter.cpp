/*
 * Turns the transfer records of a UI profile into the domain profile, or builds a plain profile
 * straight from the device profile without such a record. toUiProfile works in dependency order:
 * the string table first, then the parameters that take their texts from it, then a lookup over
 * those parameters, and last the panels and workflow configurations, which refer to parameters by
 * name. The section and group converters share this lookup. The generated profile needs neither
 * table nor lookup, since it takes names and types from the device properties themselves.
 */
#include "domain/profiles/ui_profile/ui_profile_adapter.h"

#include <algorithm>
#include <set>

#include "domain/profiles/ui_profile/configuration_adapters.h"

namespace halvex {
namespace {

// The device profile's properties named in the list, in device-profile order, each once.
std::vector<DeviceProperty> propertiesNamed(const DeviceProfile& profile, const std::vector<std::string>& names) {
  // The set absorbs repeated names, and walking the profile sets the order: names B, A, B against
  // properties A, B, C give A, B. A name the device profile lacks is left out without an error, so
  // the result can be shorter than the list, or empty.
  const std::set<std::string> wanted(names.begin(), names.end());
  std::vector<DeviceProperty> result;
  for (const auto& p : profile.properties())
    if (wanted.count(p.name)) result.push_back(p);
  return result;
}

}  // namespace

DisplayParameter DisplayParameterAdapter::toDisplayParameter(const DisplayParameterDto& dto,
                                                            const DeviceProfile& deviceProfile,
                                                            const TranslatedStringAdapter& strings) {
  DisplayParameter p;
  p.name = dto.name;
  // Without a list of its own, the parameter reads the property that bears its name. A list that
  // is present but empty is taken literally and gives no inputs.
  p.inputDeviceProperties = propertiesNamed(deviceProfile, dto.inputDeviceProperties.value_or(std::vector{dto.name}));
  // A read-only parameter gets no outputs at all; otherwise the fallback to its own name is the
  // same as for the inputs.
  if (!dto.isReadOnly())
    p.outputDeviceProperties = propertiesNamed(deviceProfile, dto.outputDeviceProperties.value_or(std::vector{dto.name}));
  // Overrides have no fallback: without a list nothing is overridden.
  if (dto.overriddenDeviceProperties)
    p.overriddenDeviceProperties = propertiesNamed(deviceProfile, *dto.overriddenDeviceProperties);
  p.displayType = dto.displayType.value_or(DisplayType::numberType);
  p.displayTitle = strings.fromNullableDto(dto.displayTitle);
  p.editable = dto.editable;
  p.getDisplayValue = dto.getDisplayValue;
  p.setDeviceValues = dto.setDeviceValues;
  p.getHealthStatus = dto.getHealthStatus;
  p.isVisible = dto.isVisible;
  p.decimalDigits = dto.decimalDigits;
  p.resettableTo = dto.resettableTo;
  p.buttonAction = dto.buttonAction;
  p.inputHint = strings.fromNullableDto(dto.inputHint);
  p.minValue = dto.minValue;
  p.maxValue = dto.maxValue;
  p.enableNegativeInput = dto.enableNegativeInput;
  // No list leaves the options unset, while an empty list stays set and empty.
  if (dto.enumValues) {
    std::vector<std::pair<int64_t, TranslatedString>> options;
    for (const auto& [key, text] : *dto.enumValues) options.emplace_back(key, strings.fromDto(text));
    p.enumValues = std::move(options);
  }
  p.displayUnit = strings.fromNullableDto(dto.displayUnit);
  if (dto.parameterDescription) {
    p.descriptionTitle = strings.fromNullableDto(dto.parameterDescription->title);
    p.descriptionText = strings.fromNullableDto(dto.parameterDescription->text);
    p.descriptionImage = dto.parameterDescription->image;
  }
  p.icon = dto.icon;
  p.configuredMaxLength = dto.maxLength;
  return p;
}

Section SectionAdapter::toSection(const SectionDto& dto, const DisplayParameterRepository& parameters,
                                  const TranslatedStringAdapter& strings) {
  Section section;
  section.title = strings.fromNullableDto(dto.title);
  section.parameters = parameters.getParameters(dto.parameters);
  section.isVisible = dto.isVisible;
  return section;
}

std::vector<Section> SectionAdapter::toSections(const std::vector<SectionDto>& dtos,
                                                const DisplayParameterRepository& parameters,
                                                const TranslatedStringAdapter& strings) {
  std::vector<Section> sections;
  for (const auto& dto : dtos) sections.push_back(toSection(dto, parameters, strings));
  return sections;
}

// The visibility rule is only stored, not evaluated. The ids resolve at once, so an unknown one
// fails the whole conversion.
DatapointGroup DatapointGroupAdapter::toDatapointGroup(const DatapointGroupDto& dto,
                                                       const DisplayParameterRepository& parameters) {
  return DatapointGroup{dto.isVisible, parameters.getParameters(dto.datapointIds)};
}

UiProfile UiProfileAdapter::toUiProfile(const UiProfileDto& dto, const DeviceProfile& deviceProfile) {
  UiProfile::Fields f;
  std::vector<TranslatedString> table;
  // Filled by position, so the order of the languages has to follow the fields of
  // TranslatedString.
  for (const auto& s : dto.strings) table.push_back(TranslatedString{s.name, s.en, s.es, s.de, s.fr, s.it, s.ru, s.zh});
  auto strings = std::make_shared<const TranslatedStringAdapter>(std::move(table));
  f.translatedStringAdapter = strings;
  for (const auto& p : dto.parameters)
    f.parameters.push_back(DisplayParameterAdapter::toDisplayParameter(p, deviceProfile, *strings));
  // Built only after the last parameter is added, because the panels and configurations below find
  // their parameters through it.
  const DisplayParameterRepository parameters(f.parameters);

  auto data = std::make_shared<DataWidget>();
  data->getDeviceImage = JavascriptFunctionData{dto.dataWidget.getDeviceImage};
  data->deviceDataSections = SectionAdapter::toSections(dto.dataWidget.deviceDataSections, parameters, *strings);
  data->kpiDatapoints = parameters.getParameters(dto.dataWidget.kpiDatapoints);
  f.dataWidget = data;
  // The health, energy and features panels stay null without a record, and their getters then
  // return null. The data panel above is set in any case, because dataWidget() dereferences it.
  if (dto.healthWidget)
    f.healthWidget = std::make_shared<HealthWidget>(
        HealthWidget{SectionAdapter::toSection(dto.healthWidget->section, parameters, *strings)});
  if (dto.energyWidget) {
    auto energy = std::make_shared<EnergyWidget>();
    for (const auto& g : dto.energyWidget->datapointGroups)
      energy->datapointGroups.push_back(DatapointGroupAdapter::toDatapointGroup(g, parameters));
    f.energyWidget = energy;
  }
  if (dto.featuresWidget)
    f.featuresWidget = std::make_shared<FeaturesWidget>(
        FeaturesWidget{SectionAdapter::toSections(dto.featuresWidget->sections, parameters, *strings)});
  f.configurations = ConfigurationAdapters::toConfigurations(dto.configurations, parameters, *strings);

  // The name comes from the device profile, not from the record. isGenerated and isExternal keep
  // their default, false.
  f.name = deviceProfile.name();
  f.formatVersion = dto.formatVersion;
  f.deviceDescription = dto.deviceDescription;
  f.demoModeDefault = dto.demoModeDefault;
  // The cast goes by number, so the record's values must match the enum: 0 air, 1 water, 2
  // sensors.
  f.demoModeFamily = static_cast<DemoModeFamily>(dto.demoModeFamily);
  f.qvLoginSupport = dto.qvLoginSupport.value_or(true);
  f.iOSdirectNFCsupport = dto.iOSdirectNFCsupport.value_or(true);
  return UiProfile(std::move(f));
}

// The property serves as input and output even when it cannot be written; editable is what tells
// the two cases apart.
DisplayParameter DefaultUiProfileGenerator::displayParameterFromProperty(const DeviceProperty& property) {
  DisplayParameter p;
  p.name = property.name;
  p.inputDeviceProperties = {property};
  p.outputDeviceProperties = {property};
  // Serial numbers are shown as text like strings; other types, whatever they are, fall to the
  // number display.
  p.displayType = property.type == PropertyType::string || property.type == PropertyType::serial
                      ? DisplayType::stringType
                      : DisplayType::numberType;
  TranslatedString title;
  title.en = property.name;
  p.displayTitle = title;
  p.editable = property.isWritable() ? Editable::yes : Editable::no;
  p.decimalDigits = property.decimalPlaces;
  return p;
}

UiProfile DefaultUiProfileGenerator::getDefaultUiProfile(const DeviceProfile& deviceProfile) {
  UiProfile::Fields f;
  f.name = deviceProfile.name();
  f.deviceDescription = deviceProfile.name();
  f.formatVersion = "0.11";
  for (const auto& property : deviceProfile.properties()) {
    // The two NFC identity data points are kept out of the parameters and so out of the section
    // below.
    if (property.name == "NfcSecurityIdentificationCode" || property.name == "NfcChipIdentification") continue;
    f.parameters.push_back(displayParameterFromProperty(property));
  }
  auto data = std::make_shared<DataWidget>();
  data->getDeviceImage = JavascriptFunctionData{"return 'BEE';"};
  // One section without title or rule holds a copy of the parameters, so it has to be made after
  // the loop has filled them.
  data->deviceDataSections = {Section{f.parameters, std::nullopt, std::nullopt}};
  f.dataWidget = data;
  f.isGenerated = true;
  return UiProfile(std::move(f));
}

}  // namespace halvex
