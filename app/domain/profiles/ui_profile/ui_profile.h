#pragma once
#include <string>

namespace halvex {

// The UI profile of a device type, as far as the device links need it.
struct UiProfile {
  std::string name;
  bool qvLoginSupport = false;  // writes need the bus login first
  bool operator==(const UiProfile&) const = default;
};

}  // namespace halvex
