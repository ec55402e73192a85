#pragma once
#include <functional>

#include "domain/profiles/device_profile/device_property.h"

namespace halvex {

// Just before writing, the write flow reads `property` alone; when the device holds `value`, the
// write does not take place and `onAbort` is called instead.
struct AbortWriteCondition {
  DeviceProperty property;
  DevicePropertyValue value;
  std::function<void()> onAbort;
};

}  // namespace halvex
