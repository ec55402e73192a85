#pragma once
#include <cstdlib>

namespace halvex {

// Releases memory a native library allocated with malloc, unless the pointer is null.
inline void freeIfNotNull(void* pointer) {
  if (pointer != nullptr) std::free(pointer);
}

}  // namespace halvex
