#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Framing of QV-Bus telegrams, shared by the serial worker (which cuts the byte stream into
// telegrams) and the bus client (which builds and checks them).
namespace halvex::usb {

// At most 6 parameter bytes fit a command (3 header bits for op code plus parameters; the cross
// parity covers at most 8 bytes).
inline constexpr size_t maxQvCommandParameters = 6;
// The two answer start codes (header & 0x8F).
inline constexpr uint8_t qvValidSlaveStartByteCode[] = {0x0D, 0x8D};

// Length of the telegram that begins with this byte: ((byte0 >> 4) & 7) + 3. It frames answers
// and, since a command with n parameters has n + 1 in that field, also the echo of a command.
inline size_t qvTelegramLength(uint8_t firstByte) { return ((firstByte >> 4) & 7u) + 3u; }
inline bool isQvAnswerStart(uint8_t firstByte) {
  const uint8_t code = firstByte & 0x8F;
  return code == qvValidSlaveStartByteCode[0] || code == qvValidSlaveStartByteCode[1];
}

namespace Uint8ListExtensions {
// Bit (8 - k + i) is set when byte i has odd parity; 0 for blocks of more than 8 bytes.
uint8_t calculateCrossParity(std::span<const uint8_t> bytes);
// XOR of all bytes.
uint8_t calculateLengthParity(std::span<const uint8_t> bytes);
}  // namespace Uint8ListExtensions

}  // namespace halvex::usb
