#pragma once
#include <string>

#include "domain/profiles/ui_profile/translated_string.h"
#include "l10n/app_localizations.h"

namespace halvex::ui {

// A profile text in the catalogue's language; English when the profile has none for it.
const std::string& translate(const TranslatedString& text, const l10n::AppLocalizations& catalogue);
// The same for a language code; English for a code of no supported language.
const std::string& translateToLanguage(const TranslatedString& text, const std::string& languageCode);

}  // namespace halvex::ui
