#pragma once
#include <string>

namespace halvex {

// Cleans the text of a number field while the user types: one decimal separator (the first "."
// or "," typed decides which), one minus sign and only in front. "1,2.3" gives "1,23".
namespace NumberInputSanitizer {
std::string sanitize(const std::string& text);
}

}  // namespace halvex
