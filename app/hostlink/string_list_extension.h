#pragma once
#include <string>
#include <vector>

namespace halvex::hostlink {

// The prefix alone for an empty list, else the prefix, one space and the items joined by spaces.
inline std::string toSpaceDelimitedString(const std::vector<std::string>& items, const std::string& prefix) {
  std::string out = prefix;
  for (const auto& item : items) out += " " + item;
  return out;
}

}  // namespace halvex::hostlink
