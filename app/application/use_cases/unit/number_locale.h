#pragma once
#include <optional>
#include <string>

namespace halvex::units {

// The language the program's texts are shown in, which numbers follow: the window's root sets it
// on every change of language. Without one (the background agent) the system's locale decides.
void setInterfaceLanguage(std::optional<std::string> languageCode);
// The locale numbers are written in: the system's when it is of the interface language (so de-CH
// keeps its point), else the interface language's.
std::string numberLocale(const std::string& systemLocale);

}  // namespace halvex::units
