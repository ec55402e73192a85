/*
 * Renders a DevicePropertyValue as text, its active alternative choosing both the form and the
 * kind name.
 */
#include "domain/profiles/device_profile/device_property_value.h"

#include <charconv>

namespace halvex {

std::string toString(const DevicePropertyValue& value) {
  struct Visitor {
    std::string operator()(const NumberPropertyValue& n) const {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n.value);
      // An exponent, "inf" or "nan" also counts as not a plain integer in the search below, so
      // 1e+30 gets no ".0".
      std::string text(buffer, ec == std::errc() ? end : buffer);
      // Integers read as "12.0", as the other tools of the maker show them.
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
      return text;
    }
    std::string operator()(const StringPropertyValue& s) const { return s.value; }
    std::string operator()(const SerialNumberPropertyValue& s) const { return s.value.representation(); }
  };
  return std::visit(Visitor{}, value);
}

std::string kindName(const DevicePropertyValue& value) {
  static const char* names[] = {"NumberPropertyValue", "StringPropertyValue", "SerialNumberPropertyValue"};
  // index() is the position in the variant, so the names must keep the order of its alternatives.
  return names[value.index()];
}

}  // namespace halvex
