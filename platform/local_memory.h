#pragma once
#include <cstddef>

// Blocks that one module allocates and another releases (the output of data protection): both
// sides use the C allocator, whatever module they live in.
namespace halvex::platform {

void* localAlloc(std::size_t size);
void localFree(void* block);

}  // namespace halvex::platform
