#pragma once
#include <optional>
#include <string>
#include <vector>

namespace halvex::settings {

// The seven user-interface languages, in index order.
enum class AppLanguage { zh, en, fr, de, it, ru, es };

const std::string& appLanguageCode(AppLanguage language);         // "de"
const std::string& appLanguageDisplayName(AppLanguage language);  // "Deutsch"
// The locale of a language: its code as language code, no country ("de").
std::string appLanguageLocale(AppLanguage language);
const std::vector<AppLanguage>& supportedAppLanguages();
// The language whose code equals the text exactly; none otherwise.
std::optional<AppLanguage> appLanguageFromCode(const std::string& code);

}  // namespace halvex::settings
