/*
 * Parses a typed number independently of the system locale, by turning commas into dots for
 * from_chars.
 */
#include "application/use_cases/value_editing/entered_number.h"

#include <charconv>
#include <cmath>

namespace halvex {

std::optional<double> numberFromText(const std::string& text) {
  std::string cleaned = text;
  for (auto& c : cleaned)
    if (c == ',') c = '.';
  const auto begin = cleaned.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  const auto end = cleaned.find_last_not_of(" \t") + 1;
  const char* first = cleaned.data() + begin;
  const char* last = cleaned.data() + end;
  // from_chars accepts a leading minus but not a plus.
  if (*first == '+') ++first;
  double value = 0;
  const auto [stop, error] = std::from_chars(first, last, value, std::chars_format::general);
  // Stopping early means leftovers: "1,234.5" becomes "1.234.5", stops at the second dot and is
  // refused.
  if (error != std::errc() || stop != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace halvex
