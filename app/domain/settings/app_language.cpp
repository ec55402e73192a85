/*
 * Describes the interface languages in one static table that the enum value indexes directly. The
 * code and display-name lookups return references into that table, so they stay valid for the rest
 * of the run. The reverse lookup walks the list of languages and compares codes.
 */
#include "domain/settings/app_language.h"

#include <array>

namespace halvex::settings {
namespace {
struct LanguageInfo {
  std::string code;
  std::string displayName;
};
const std::array<LanguageInfo, 7>& table() {
  // Row order must follow the AppLanguage enumerators, since the lookups cast the enum to an
  // index: de is 3 and finds "Deutsch".
  static const std::array<LanguageInfo, 7> languages = {{{"zh", "简体中文"},
                                                         {"en", "English"},
                                                         {"fr", "Français"},
                                                         {"de", "Deutsch"},
                                                         {"it", "Italiano"},
                                                         {"ru", "Русский"},
                                                         {"es", "Español"}}};
  return languages;
}
}  // namespace

const std::string& appLanguageCode(AppLanguage language) { return table()[static_cast<size_t>(language)].code; }

const std::string& appLanguageDisplayName(AppLanguage language) {
  return table()[static_cast<size_t>(language)].displayName;
}

std::string appLanguageLocale(AppLanguage language) { return appLanguageCode(language); }

const std::vector<AppLanguage>& supportedAppLanguages() {
  static const std::vector<AppLanguage> all = {AppLanguage::zh, AppLanguage::en, AppLanguage::fr, AppLanguage::de,
                                               AppLanguage::it, AppLanguage::ru, AppLanguage::es};
  return all;
}

std::optional<AppLanguage> appLanguageFromCode(const std::string& code) {
  // The match is case-sensitive and takes no country part, so "DE" and "de-CH" both give none.
  for (auto language : supportedAppLanguages())
    if (appLanguageCode(language) == code) return language;
  return std::nullopt;
}

}  // namespace halvex::settings
