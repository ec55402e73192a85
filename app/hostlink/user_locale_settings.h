#pragma once
#include <string>

namespace halvex::hostlink {

// The user's locale facts, from the environment's locale (LC_ALL, LC_MESSAGES, LANG). Stateless.
class UserLocaleSettings {
public:
  // A language tag such as "de-CH"; "en-US" for the C locale.
  std::string localeName() const;
  // The separator of lists (CSV columns): ";" where the decimal separator is the comma, else ",".
  std::string listSeparator() const;
};

// "de_CH.UTF-8@euro" -> "de-CH"; empty, "C" and "POSIX" -> "en-US".
std::string languageTagOfPosixLocale(const std::string& posixLocale);

}  // namespace halvex::hostlink
