/*
 * Resolves translated texts against the strings of a profile, and gathers, copies and compares
 * profile contents. A transfer text is either looked up by its label or converted as it stands.
 * The gathering methods return new vectors of copies, so callers can change them without touching
 * the profile.
 */
#include "domain/profiles/ui_profile/ui_profile.h"

#include "domain/profiles/profile_exception.h"

namespace halvex {

// Searches from the front, so the first of several strings with the same name wins. The reference
// points into `strings_` and must not outlive the adapter.
const TranslatedString& TranslatedStringAdapter::fromLabel(const std::string& name) const {
  for (const auto& s : strings_)
    if (s.name == name) return s;
  throw InvalidProfileException("Translated string with name \"" + name + "\" not found");
}

TranslatedString TranslatedStringAdapter::fromDto(const TranslatedStringDto& dto) const {
  // A name together with an English text is no reference: it is converted below without a lookup.
  if (dto.isLabelReference()) return fromLabel(*dto.name);
  return TranslatedString{dto.name, dto.en, dto.es, dto.de, dto.fr, dto.it, dto.ru, dto.zh};
}

std::optional<TranslatedString> TranslatedStringAdapter::fromNullableDto(const std::optional<TranslatedStringDto>& dto) const {
  if (!dto) return std::nullopt;
  return fromDto(*dto);
}

const std::vector<std::string>& demoModeFamilyWords() {
  static const std::vector<std::string> words = {"Air", "Water", "Sensors"};
  return words;
}

std::vector<DisplayParameter> EnergyWidget::parameters() const {
  std::vector<DisplayParameter> all;
  for (const auto& g : datapointGroups) all.insert(all.end(), g.parameters.begin(), g.parameters.end());
  return all;
}

std::vector<DisplayParameter> FeaturesWidget::parameters() const {
  std::vector<DisplayParameter> all;
  for (const auto& s : sections) all.insert(all.end(), s.parameters.begin(), s.parameters.end());
  return all;
}

std::vector<Section> UiProfile::allSections() const {
  // The copy starts with the device data sections, and the order of the steps below is the order
  // of the result: health, workflow sections before the features, the features, then the remaining
  // call for workflow sections.
  std::vector<Section> all = dataWidget().deviceDataSections;
  if (healthWidget()) all.push_back(healthWidget()->section);
  appendWorkflowSections(f_.configurations, all, /*beforeFeatures=*/true);
  if (featuresWidget()) all.insert(all.end(), featuresWidget()->sections.begin(), featuresWidget()->sections.end());
  appendWorkflowSections(f_.configurations, all, /*beforeFeatures=*/false);
  return all;
}

UiProfile UiProfile::copyWith(std::optional<std::string> name, std::optional<std::string> deviceDescription,
                              std::optional<bool> isExternal) const {
  // All fields are copied first, so an argument left as nullopt keeps the present value. An empty
  // string is a value and does replace it.
  Fields fields = f_;
  if (name) fields.name = std::move(*name);
  if (deviceDescription) fields.deviceDescription = std::move(*deviceDescription);
  if (isExternal) fields.isExternal = *isExternal;
  return UiProfile(std::move(fields));
}

// Fields are compared one by one by hand, so a new field has no effect on equality until it is
// added here.
bool UiProfile::operator==(const UiProfile& o) const {
  const Fields& a = f_;
  const Fields& b = o.f_;
  return a.name == b.name && a.formatVersion == b.formatVersion && a.deviceDescription == b.deviceDescription &&
         a.translatedStringAdapter == b.translatedStringAdapter && a.demoModeFamily == b.demoModeFamily &&
         a.demoModeDefault == b.demoModeDefault && a.qvLoginSupport == b.qvLoginSupport &&
         a.iOSdirectNFCsupport == b.iOSdirectNFCsupport && a.parameters == b.parameters &&
         a.dataWidget == b.dataWidget && a.healthWidget == b.healthWidget && a.energyWidget == b.energyWidget &&
         a.featuresWidget == b.featuresWidget && a.configurations == b.configurations &&
         a.isGenerated == b.isGenerated && a.isExternal == b.isExternal;
}

}  // namespace halvex
