/*
 * Maps the global script variables to the names that scripts use, one at a time or as a list built
 * from the same mapping.
 */
#include "domain/profiles/rules/global_rule_variables.h"

namespace halvex {

std::string scriptNameOf(HalvexJsVariable v) {
  switch (v) {
    case HalvexJsVariable::isDevicePowered: return "IS_DEVICE_POWERED";
    case HalvexJsVariable::displayValue: return "DISPLAY_VALUE";
    case HalvexJsVariable::isDebugModeActive: return "IS_DEBUG_MODE_ACTIVE";
    case HalvexJsVariable::halvexIdEmail: return "HALVEX_ID_EMAIL";
    case HalvexJsVariable::halvexUserId: return "HALVEX_USER_ID";
    case HalvexJsVariable::halvexIdRoles: return "HALVEX_ID_ROLES";
  }
  // Reached only for a value that is none of the enumerators.
  return "";
}

const std::vector<std::string>& halvexJsVariableNames() {
  // Built on the first call and then shared. The enumerators are listed by hand, so a new one has
  // to be added here as well as to the switch.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (auto v : {HalvexJsVariable::isDevicePowered, HalvexJsVariable::displayValue, HalvexJsVariable::isDebugModeActive,
                   HalvexJsVariable::halvexIdEmail, HalvexJsVariable::halvexUserId, HalvexJsVariable::halvexIdRoles})
      n.push_back(scriptNameOf(v));
    return n;
  }();
  return names;
}

}  // namespace halvex
