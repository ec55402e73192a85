/*
 * Builds, picks, prints and hashes the texts of a translated string, with English as the text that
 * is there for every language code.
 */
#include "domain/profiles/ui_profile/translated_string.h"

#include <functional>

namespace halvex {

TranslatedString TranslatedString::simple(const std::string& text) {
  return TranslatedString{text, text, text, text, text, text, text, text};
}

const std::string& TranslatedString::inLanguage(const std::string& code) const {
  const std::optional<std::string>* chosen = nullptr;
  if (code == "es") chosen = &es;
  else if (code == "de") chosen = &de;
  else if (code == "fr") chosen = &fr;
  else if (code == "it") chosen = &it;
  else if (code == "ru") chosen = &ru;
  else if (code == "zh") chosen = &zh;
  // "en" and unknown codes leave `chosen` null and so give English too.
  return chosen && *chosen ? **chosen : en;
}

std::string TranslatedString::toString() const {
  return "TranslatedString(name: " + name.value_or("null") + ", en: " + en + ")";
}

TranslatedStringDto TranslatedStringDto::label(const std::string& name) {
  TranslatedStringDto dto;
  dto.name = name;
  return dto;
}

size_t hashOf(const TranslatedString& t) {
  std::hash<std::string> h;
  size_t seed = h(t.en);
  // Absent parts add a fixed 7, so each part keeps its place: the same text under es or de
  // normally hashes differently.
  for (const auto* part : {&t.name, &t.es, &t.de, &t.fr, &t.it, &t.ru, &t.zh})
    seed = seed * 31 + (*part ? h(**part) : 7);
  return seed;
}

}  // namespace halvex
