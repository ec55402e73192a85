#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace halvex {

// A value crossing the border to the rule engine: none, boolean, integer, real number, text, list
// or map.
struct ScriptValue {
  using List = std::vector<ScriptValue>;
  using Map = std::map<std::string, ScriptValue>;
  std::variant<std::monostate, bool, int64_t, double, std::string, List, Map> value;

  ScriptValue() = default;
  ScriptValue(std::nullptr_t) {}
  ScriptValue(bool b) : value(b) {}
  ScriptValue(int v) : value(int64_t{v}) {}
  ScriptValue(int64_t v) : value(v) {}
  ScriptValue(double v) : value(v) {}
  ScriptValue(const char* s) : value(std::string(s)) {}
  ScriptValue(std::string s) : value(std::move(s)) {}
  ScriptValue(List l) : value(std::move(l)) {}
  ScriptValue(Map m) : value(std::move(m)) {}

  bool isNone() const { return std::holds_alternative<std::monostate>(value); }
  friend bool operator==(const ScriptValue& a, const ScriptValue& b) { return a.value == b.value; }
};

// "null", "true", "42", "2.0", the text itself, "[1, 2]", "{a: 1}".
std::string toString(const ScriptValue& v);
// Real numbers keep their decimal part ("2.0"); not-a-number and infinities as script literals.
std::string formatReal(double v);
size_t hashOf(const ScriptValue& v);

}  // namespace halvex
