#pragma once
#include <string>
#include <vector>

namespace halvex {

// The global script variables, in member order.
enum class HalvexJsVariable { isDevicePowered, displayValue, isDebugModeActive, halvexIdEmail, halvexUserId, halvexIdRoles };
std::string scriptNameOf(HalvexJsVariable v);  // "IS_DEVICE_POWERED", ...
// The script names in member order; data points may not use them.
const std::vector<std::string>& halvexJsVariableNames();

}  // namespace halvex
