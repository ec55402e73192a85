/*
 * Reduces typed text to one decimal separator and one leading minus, without checking that the
 * rest is a number.
 */
#include "application/use_cases/value_editing/number_input_sanitizer.h"

#include <algorithm>

#include "shared/extensions/string_extensions.h"

namespace halvex::NumberInputSanitizer {
namespace {

std::string removeExtraDecimalSeparators(std::string text) {
  const auto first = text.find_first_of(".,");
  if (first == std::string::npos) return text;
  const char separator = text[first];
  // The other kind of separator goes entirely: "1.234,5" becomes "1.2345".
  std::erase(text, separator == '.' ? ',' : '.');
  return removeAllExceptFirst(text, std::string(1, separator));
}

std::string removeNonLeadingNegativeSigns(std::string text) {
  text = removeAllExceptFirst(text, "-");
  // At most one minus is left by now; behind a digit it goes too, so "5-3-" ends as "53".
  if (const auto minus = text.find('-'); minus != std::string::npos && minus != 0) text.erase(minus, 1);
  return text;
}

}  // namespace

std::string sanitize(const std::string& text) { return removeNonLeadingNegativeSigns(removeExtraDecimalSeparators(text)); }

}  // namespace halvex::NumberInputSanitizer
