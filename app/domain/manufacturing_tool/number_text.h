#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvex::manufacturing {

// The numbers of the production, label and curve files: blanks around them allowed, a decimal
// point (never a comma), nothing that is not finite.
std::string trimmedText(std::string_view text);
// Sign, digits, optional point and exponent.
std::optional<double> decimalNumber(std::string_view text);
// Sign and decimal digits that fit.
std::optional<int64_t> integerNumber(std::string_view text);

}  // namespace halvex::manufacturing
