/*
 * Strict reading of numbers from configuration text. Both readers trim surrounding white space,
 * and then the whole remainder must be a number, so "12 mm" is refused and not read as 12. Failure
 * of any sort gives an empty optional.
 */
#include "domain/manufacturing_tool/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace halvex::manufacturing {

std::string trimmedText(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

namespace {

size_t digitsFrom(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// Sign, digits with an optional point (at least one digit on either side), optional exponent.
// Scanned by hand: a pattern matcher would recurse once per digit.
bool isDecimalNumber(std::string_view t) {
  size_t at = 0;
  if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
  const size_t whole = digitsFrom(t, at);
  at += whole;
  size_t fraction = 0;
  if (at < t.size() && t[at] == '.') {
    fraction = digitsFrom(t, ++at);
    at += fraction;
  }
  // "5." and ".5" pass, but a lone "." or sign does not.
  if (whole == 0 && fraction == 0) return false;
  if (at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
    ++at;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
    const size_t exponent = digitsFrom(t, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == t.size();
}

}  // namespace

std::optional<double> decimalNumber(std::string_view text) {
  std::string t = trimmedText(text);
  // Checked first because strtod alone would also take "inf", "nan" and hexadecimal, and would
  // stop quietly at trailing text.
  if (!isDecimalNumber(t)) return std::nullopt;
  double value = std::strtod(t.c_str(), nullptr);
  // "1e999" is well formed but overflows to infinity.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> integerNumber(std::string_view text) {
  std::string t = trimmedText(text);
  std::string_view digits = t;
  // from_chars takes a minus but no plus, so the plus is removed here; "+-5" must then be refused,
  // or it would read as -5.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return std::nullopt;
  }
  int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace halvex::manufacturing
