/*
 * Turns a time point into text for a locale using ICU. The locale name is checked against ICU's
 * list first, then the date, and on request the time, are each formatted from a pattern. Field
 * skeletons are resolved to the locale's own layout, and other patterns are used as written.
 */
#include "shared/base/get_formatted_date_use_case.h"

#include <algorithm>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace halvex {
namespace {

// Accepts an exact match, or a language without a country if some listed locale shares that
// language. A name with a country must match exactly, so a known language with an unlisted country
// is rejected.
bool localeExists(const std::string& name) {
  icu::Locale wanted(name.c_str());
  if (wanted.isBogus() || name.empty()) return false;
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    if (available[i] == wanted) return true;
  }
  // A bare language ("de") is known when any of its regional variants is.
  if (wanted.getCountry()[0] == '\0') {
    for (int32_t i = 0; i < count; ++i)
      if (std::string(available[i].getLanguage()) == wanted.getLanguage()) return true;
  }
  return false;
}

// A skeleton ("yMd", "jms") names fields and leaves their order and separators to the locale; a
// text with other characters is a literal pattern.
bool isSkeleton(const std::string& pattern) {
  // "yMd" has only field letters and is a skeleton, while "dd.MM.yyyy" is literal because of its
  // dots. "yyyyMMdd" also counts as a skeleton, so its order and separators come from the locale.
  return !pattern.empty() && std::all_of(pattern.begin(), pattern.end(), [](char c) {
    return std::string_view("GyYuQqMLwWdDFEecabBhHkKjJmsSAzZOvVXx").find(c) != std::string_view::npos;
  });
}

icu::UnicodeString patternFor(const icu::Locale& locale, const std::string& pattern) {
  if (!isSkeleton(pattern)) return icu::UnicodeString::fromUTF8(pattern);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  // When ICU cannot supply a generator or a best pattern, the skeleton text itself serves as the
  // pattern.
  if (U_FAILURE(status)) return icu::UnicodeString::fromUTF8(pattern);
  auto best = generator->getBestPattern(icu::UnicodeString::fromUTF8(pattern), status);
  return U_SUCCESS(status) ? best : icu::UnicodeString::fromUTF8(pattern);
}

std::string format(const icu::Locale& locale, const std::string& pattern, UDate date) {
  UErrorCode status = U_ZERO_ERROR;
  // No time zone is set, so ICU's default zone decides which day and hour appear.
  icu::SimpleDateFormat formatter(patternFor(locale, pattern), locale, status);
  // A formatter that cannot be built gives an empty string, not an exception.
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  formatter.format(date, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

GetFormattedDateUseCase::GetFormattedDateUseCase(std::string locale, std::chrono::system_clock::time_point expiryDate,
                                                 bool withTime, std::optional<std::string> datePattern)
    : locale_(std::move(locale)), expiryDate_(expiryDate), withTime_(withTime), datePattern_(std::move(datePattern)) {}

std::string GetFormattedDateUseCase::execute() const {
  const icu::Locale locale(localeExists(locale_) ? locale_.c_str() : "en_US");
  // UDate counts milliseconds since the 1970 epoch, and the cast drops finer parts: 1,500,700
  // microseconds become 1500.
  const auto date = static_cast<UDate>(
      std::chrono::duration_cast<std::chrono::milliseconds>(expiryDate_.time_since_epoch()).count());
  std::string text = format(locale, datePattern_.value_or("yMd"), date);
  // The time ignores a custom date pattern; it follows the locale's "jms" layout after one space.
  if (withTime_) text += " " + format(locale, "jms", date);
  return text;
}

}  // namespace halvex
