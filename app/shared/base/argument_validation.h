#pragma once
#include <vector>

#include "shared/exceptions/state_error.h"

namespace halvex {

// Gateway scans need at least one gateway type to look for.
template <typename T>
void throwErrorIfEmpty(const std::vector<T>& gatewayTypes) {
  if (gatewayTypes.empty()) throw ArgumentError("gatewayTypes must not be empty");
}

}  // namespace halvex
