/*
 * Picks one language out of a profile text, falling back to English; the result refers into the
 * given text, which must outlive it.
 */
#include "ui/services/translated_string_extension.h"

namespace halvex::ui {

const std::string& translateToLanguage(const TranslatedString& text, const std::string& code) {
  const std::optional<std::string>* chosen = nullptr;
  if (code == "en") return text.en;
  if (code == "fr") chosen = &text.fr;
  else if (code == "de") chosen = &text.de;
  else if (code == "it") chosen = &text.it;
  else if (code == "ru") chosen = &text.ru;
  else if (code == "es") chosen = &text.es;
  else if (code == "zh") chosen = &text.zh;
  // Catches an unlisted code such as "pt" as well as a listed language without a text.
  if (chosen == nullptr || !chosen->has_value()) return text.en;
  return **chosen;
}

const std::string& translate(const TranslatedString& text, const l10n::AppLocalizations& catalogue) {
  return translateToLanguage(text, catalogue.localeName());
}

}  // namespace halvex::ui
