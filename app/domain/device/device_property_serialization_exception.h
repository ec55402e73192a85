#pragma once
#include <string>

#include "shared/exceptions/halvex_exception.h"

namespace halvex {

// Not a device-link failure: a value that cannot be turned into bytes. It reaches the calling
// flow unconverted.
class DevicePropertySerializationException : public HalvexException {
public:
  explicit DevicePropertySerializationException(std::string message) : HalvexException(std::move(message)) {}
};

}  // namespace halvex
