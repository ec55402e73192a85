/*
 * Computes the two parity bytes of a QV-Bus block, one from the parity of each byte and one from
 * each bit position across the bytes.
 */
#include "shared/qv_bus/qv_frame.h"

#include <bit>

namespace halvex::usb {

namespace Uint8ListExtensions {
uint8_t calculateCrossParity(std::span<const uint8_t> bytes) {
  const size_t k = bytes.size();
  if (k > 8) return 0;
  uint8_t cp = 0;
  // The last byte always lands in bit 7: with k = 3, bytes 0 to 2 use bits 5 to 7.
  for (size_t i = 0; i < k; ++i)
    if (std::popcount(bytes[i]) % 2 == 1) cp |= static_cast<uint8_t>(1u << (8 - k + i));
  return cp;
}

uint8_t calculateLengthParity(std::span<const uint8_t> bytes) {
  uint8_t lp = 0;
  for (uint8_t b : bytes) lp ^= b;
  return lp;
}
}  // namespace Uint8ListExtensions

}  // namespace halvex::usb
