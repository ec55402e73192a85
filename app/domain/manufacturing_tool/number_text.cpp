#include "domain/manufacturing_tool/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <regex>

namespace halvex::manufacturing {

std::string trimmedText(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::optional<double> decimalNumber(std::string_view text) {
  static const std::regex pattern(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
  std::string t = trimmedText(text);
  if (!std::regex_match(t, pattern)) return std::nullopt;
  double value = std::strtod(t.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> integerNumber(std::string_view text) {
  std::string t = trimmedText(text);
  std::string_view digits = t;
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
