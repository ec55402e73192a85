#pragma once
#include <optional>
#include <string>

namespace halvex {

// One text of a UI profile in the seven languages; screens fall back to English.
struct TranslatedString {
  std::optional<std::string> name;  // the label other parts of the profile refer to it by
  std::string en;
  std::optional<std::string> es, de, fr, it, ru, zh;

  // The same text as label name and in every language.
  static TranslatedString simple(const std::string& text);
  // The text of a language code ("de"); English when the language has none.
  const std::string& inLanguage(const std::string& code) const;
  bool operator==(const TranslatedString&) const = default;
  // "TranslatedString(name: ..., en: ...)"
  std::string toString() const;
};

// The transfer form of a translated text: an inline text, or a label reference (name set, English
// empty, no other language).
struct TranslatedStringDto {
  std::optional<std::string> name;
  std::string en;
  std::optional<std::string> es, de, fr, it, ru, zh;

  static TranslatedStringDto label(const std::string& name);
  bool isLabelReference() const { return name.has_value() && en.empty(); }
  bool operator==(const TranslatedStringDto&) const = default;
};

size_t hashOf(const TranslatedString& text);

}  // namespace halvex
