/*
 * Derives the user's language tag from the environment and the list separator from that tag.
 * listSeparator calls localeName, which passes the first non-empty variable to
 * languageTagOfPosixLocale, so the environment is read again on each call.
 */
#include "hostlink/user_locale_settings.h"

#include <cstdlib>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include "hostlink/win32_exception.h"

namespace halvex::hostlink {

std::string languageTagOfPosixLocale(const std::string& posixLocale) {
  // Without "." or "@" the search gives npos and substr keeps the whole text.
  std::string name = posixLocale.substr(0, posixLocale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en-US";
  for (auto& c : name)
    if (c == '_') c = '-';
  return name;
}

std::string UserLocaleSettings::localeName() const {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
      return languageTagOfPosixLocale(value);
  return "en-US";
}

std::string UserLocaleSettings::listSeparator() const {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(localeName(), status);
  // ICU calls do nothing once status holds a failure, so the single check below covers both steps.
  icu::DecimalFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) throw Win32Exception("GetLocaleInfoEx failed", 0);
  std::string decimal;
  symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(decimal);
  return decimal == "," ? ";" : ",";
}

}  // namespace halvex::hostlink
