/*
 * Turns hex colour text into a Color, normalizing it first and converting only once its shape is
 * proven.
 */
#include "domain/app_configuration/app_configuration.h"

#include <algorithm>
#include <cctype>

#include "shared/exceptions/state_error.h"

namespace halvex::app_configuration {

Color hexToColor(const std::string& text) {
  std::string digits;
  for (unsigned char c : text)
    if (c != '#') digits += static_cast<char>(std::toupper(c));
  if (digits.size() == 6) digits = "FF" + digits;
  bool hex = std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); });
  // std::stoul stops at the first non-hex character without failing, so "12G45678" would become
  // 0x12 without this check.
  if (digits.size() != 8 || !hex) throw ArgumentError("Invalid hex color: " + text);
  return Color{static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16))};
}

}  // namespace halvex::app_configuration
