/*
 * Reads locale tags with hyphens or underscores into language, script and country, and writes them
 * back joined with underscores. Parsing does not reject a tag: later parts that fit no slot are
 * dropped, and the language is only lower-cased, not checked.
 */
#include "l10n/locale.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace halvex::l10n {
namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  // The character is taken as unsigned char because std::tolower is undefined for negative values
  // other than EOF, which non-ASCII bytes give where char is signed.
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

std::string upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return result;
}

bool allOf(std::string_view text, int (*predicate)(int)) {
  return std::all_of(text.begin(), text.end(), [predicate](unsigned char c) { return predicate(c) != 0; });
}

}  // namespace

Locale Locale::parse(std::string_view tag) {
  // POSIX names carry an encoding and a modifier ("de_DE.UTF-8@euro"): not part of the locale.
  tag = tag.substr(0, std::min(tag.find('.'), tag.find('@')));
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running up to and including size() gives an empty tag one empty part, so parts.front() below
  // exists.
  while (start <= tag.size()) {
    std::size_t end = tag.find_first_of("-_", start);
    if (end == std::string_view::npos) end = tag.size();
    parts.push_back(tag.substr(start, end - start));
    start = end + 1;
  }
  Locale locale;
  locale.languageCode = lower(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    // A script counts only before the country: "zh_Hant_TW" gives Hant and TW, while the last part
    // of "zh_TW_Hant" is ignored.
    if (!locale.scriptCode && !locale.countryCode && part.size() == 4 && allOf(part, std::isalpha)) {
      locale.scriptCode = upper(part.substr(0, 1)) + lower(part.substr(1));
    } else if (!locale.countryCode && ((part.size() == 2 && allOf(part, std::isalpha)) ||
                                       (part.size() == 3 && allOf(part, std::isdigit)))) {
      locale.countryCode = upper(part);
    }
  }
  return locale;
}

std::string Locale::toString() const {
  std::string text = languageCode;
  if (scriptCode) text += "_" + *scriptCode;
  if (countryCode) text += "_" + *countryCode;
  return text;
}

}  // namespace halvex::l10n
