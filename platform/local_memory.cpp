/*
 * Wraps malloc and free, asking for one byte when the size is zero.
 */
#include "platform/local_memory.h"

#include <cstdlib>

namespace halvex::platform {

void* localAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void localFree(void* block) { std::free(block); }

}  // namespace halvex::platform
