#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace halvex::l10n {

// A locale as the catalogue sees it: a language code with optional script and country.
struct Locale {
  std::string languageCode;
  std::optional<std::string> scriptCode{};
  std::optional<std::string> countryCode{};

  // "de", "de-CH", "de_CH", "zh-Hant-TW", "zh_Hans_CN.UTF-8": the language in lower case, a
  // four-letter script, a two-letter or three-digit region; an encoding or modifier is dropped.
  static Locale parse(std::string_view tag);
  // "de", "de_CH", "zh_Hant_TW".
  std::string toString() const;

  bool operator==(const Locale&) const = default;
};

}  // namespace halvex::l10n
