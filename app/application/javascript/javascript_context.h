#pragma once
#include <optional>
#include <string>
#include <vector>

#include "application/javascript/script_value.h"
#include "domain/profiles/rules/global_rule_variables.h"

namespace halvex {

// The script text of one profile rule.
struct JavascriptFunction {
  std::string code;
  bool operator==(const JavascriptFunction&) const = default;
};
std::string toString(const JavascriptFunction& f);  // "JavascriptFunction(code: ...)"

// One variable injected into a rule, or read back from it.
struct JavascriptVariable {
  std::string name;
  ScriptValue value;
  bool operator==(const JavascriptVariable&) const = default;
};
std::string toString(const JavascriptVariable& v);  // "JavascriptVariable(name: ..., value: ...)"
size_t hashOf(const JavascriptVariable& v);

// An insertion-ordered set: adding a variable equal to one present does nothing.
class JavascriptVariableSet {
public:
  JavascriptVariableSet() = default;
  JavascriptVariableSet(std::initializer_list<JavascriptVariable> variables);
  void add(JavascriptVariable variable);
  bool contains(const JavascriptVariable& variable) const;
  const std::vector<JavascriptVariable>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  // Same members in any order.
  bool operator==(const JavascriptVariableSet& other) const;

private:
  std::vector<JavascriptVariable> items_;
};

// The variables of one rule run: the global ones and those of the device's data points.
class JavascriptContext {
public:
  JavascriptContext(JavascriptVariableSet globalVariables, JavascriptVariableSet devicePropertyVariables)
      : globalVariables_(std::move(globalVariables)), devicePropertyVariables_(std::move(devicePropertyVariables)) {}
  const JavascriptVariableSet& globalVariables() const { return globalVariables_; }
  const JavascriptVariableSet& devicePropertyVariables() const { return devicePropertyVariables_; }
  // The global variables first, then the device-property ones.
  JavascriptVariableSet variableDefinitions() const;
  // Equal when the definitions hold the same variables, in any order.
  bool operator==(const JavascriptContext& other) const;

private:
  JavascriptVariableSet globalVariables_;
  JavascriptVariableSet devicePropertyVariables_;
};

// The global values of one evaluation; the user texts are "" without a signed-in user.
struct GlobalJsVariables {
  bool isDevicePowered = false;
  bool isDebugModeActive = false;
  std::string halvexIdEmail;
  std::string halvexIdRoles;  // cloud role names joined with ","
  std::string halvexUserId;
  std::optional<ScriptValue> displayValue;

  // IS_DEVICE_POWERED, IS_DEBUG_MODE_ACTIVE, HALVEX_ID_EMAIL, HALVEX_ID_ROLES, HALVEX_USER_ID, and
  // DISPLAY_VALUE last when given.
  JavascriptVariableSet asSet() const;
};

}  // namespace halvex
