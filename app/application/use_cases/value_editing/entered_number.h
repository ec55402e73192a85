#pragma once
#include <optional>
#include <string>

namespace halvex {

// The number a text holds, with "," or "." as decimal point and blanks around it allowed; none for
// an empty text, trailing garbage, or a value that is not finite.
std::optional<double> numberFromText(const std::string& text);

}  // namespace halvex
