/*
 * Builds and compares the variable sets that rules run with. The fixed globals become a set in
 * asSet, a context keeps such a set beside the device one, and variableDefinitions merges the two.
 * Uniqueness rests on name and value together, not on the name alone.
 */
#include "application/javascript/javascript_context.h"

#include <algorithm>
#include <functional>

namespace halvex {

std::string toString(const JavascriptFunction& f) { return "JavascriptFunction(code: " + f.code + ")"; }

std::string toString(const JavascriptVariable& v) {
  return "JavascriptVariable(name: " + v.name + ", value: " + toString(v.value) + ")";
}

size_t hashOf(const JavascriptVariable& v) { return std::hash<std::string>{}(v.name) * 31 + hashOf(v.value); }

JavascriptVariableSet::JavascriptVariableSet(std::initializer_list<JavascriptVariable> variables) {
  for (const auto& v : variables) add(v);
}

void JavascriptVariableSet::add(JavascriptVariable variable) {
  // A linear search on each add, which suits small sets and keeps insertion order.
  if (!contains(variable)) items_.push_back(std::move(variable));
}

bool JavascriptVariableSet::contains(const JavascriptVariable& variable) const {
  return std::find(items_.begin(), items_.end(), variable) != items_.end();
}

bool JavascriptVariableSet::operator==(const JavascriptVariableSet& other) const {
  if (items_.size() != other.items_.size()) return false;
  // One direction is enough: neither side holds duplicates, so equal sizes plus containment mean
  // equal sets.
  return std::all_of(items_.begin(), items_.end(), [&](const auto& v) { return other.contains(v); });
}

JavascriptVariableSet JavascriptContext::variableDefinitions() const {
  JavascriptVariableSet all = globalVariables_;
  // A device variable sharing a global's name but not its value is kept as well: x=1 and x=2 give
  // two entries.
  for (const auto& v : devicePropertyVariables_) all.add(v);
  return all;
}

bool JavascriptContext::operator==(const JavascriptContext& other) const {
  return variableDefinitions() == other.variableDefinitions();
}

JavascriptVariableSet GlobalJsVariables::asSet() const {
  JavascriptVariableSet set{
      {scriptNameOf(HalvexJsVariable::isDevicePowered), isDevicePowered},
      {scriptNameOf(HalvexJsVariable::isDebugModeActive), isDebugModeActive},
      {scriptNameOf(HalvexJsVariable::halvexIdEmail), halvexIdEmail},
      {scriptNameOf(HalvexJsVariable::halvexIdRoles), halvexIdRoles},
      {scriptNameOf(HalvexJsVariable::halvexUserId), halvexUserId},
  };
  // Tests for presence only, so a given value that is itself null still adds the variable.
  if (displayValue) set.add({scriptNameOf(HalvexJsVariable::displayValue), *displayValue});
  return set;
}

}  // namespace halvex
