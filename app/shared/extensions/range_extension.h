#pragma once
#include <cstdint>
#include <vector>

namespace halvex {

// The integer as two bytes, big-endian, as a signed 16-bit value (-2 gives FF FE).
std::vector<uint8_t> toShort(int value);

}  // namespace halvex
