/*
 * Turns script values into text and into hashes. Both functions visit the variant and call
 * themselves for the items of lists and maps, so nested values follow the same rules as top-level
 * ones.
 */
#include "application/javascript/script_value.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace halvex {

std::string formatReal(double v) {
  // Handled first because to_chars would write "nan" and "inf", which are not script literals.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits easily in 64 characters.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, end);
  // 2.0 comes out as "2" and becomes "2.0", while "1e+30" already shows that it is real and stays
  // as it is.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

std::string toString(const ScriptValue& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return formatReal(d); }
    // No quotes are added, so the text "1" and the integer 1 look alike.
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const ScriptValue::List& l) const {
      std::string out = "[";
      for (size_t i = 0; i < l.size(); ++i) out += (i ? ", " : "") + toString(l[i]);
      return out + "]";
    }
    std::string operator()(const ScriptValue::Map& m) const {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, item] : m) {
        out += (first ? "" : ", ") + k + ": " + toString(item);
        first = false;
      }
      return out + "}";
    }
  };
  return std::visit(Visitor{}, v.value);
}

size_t hashOf(const ScriptValue& v) {
  // Starting from the type index sets true apart from 1, and none from an empty list, in line with
  // operator==.
  size_t seed = v.value.index();
  auto mix = [&seed](size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, ScriptValue::List>) {
          for (const auto& item : x) mix(hashOf(item));
        } else if constexpr (std::is_same_v<T, ScriptValue::Map>) {
          // The map iterates in key order, so equal maps mix in the same sequence and hash alike.
          for (const auto& [k, item] : x) {
            mix(std::hash<std::string>{}(k));
            mix(hashOf(item));
          }
        } else {
          mix(std::hash<T>{}(x));
        }
      },
      v.value);
  return seed;
}

}  // namespace halvex
