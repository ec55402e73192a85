/*
 * Splits the low 16 bits of an integer into two bytes; higher bits are dropped, so 65537 gives 00
 * 01.
 */
#include "shared/extensions/range_extension.h"

namespace halvex {

std::vector<uint8_t> toShort(int value) {
  const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
  return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)};
}

}  // namespace halvex
