#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "device_communication/connectivity/usb/address_mode.h"

// QV-Bus telegrams. A command is [header, op code, parameters..., CP, LP] with
// header = ((n + 1) << 4) | bus code of the target; an answer is [header, data..., CP, LP] with
// header & 0x8F being 0x0D (OK) or 0x8D (error) and bits 4-6 the number of data bytes.
namespace halvex::usb {

using Bytes = std::vector<uint8_t>;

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

namespace QvSerialize {
// Header, op code and parameters, without check bytes. More than 6 parameters: ArgumentError.
Bytes getQvCommandData(AddressMode address, uint8_t opCode, std::span<const uint8_t> parameters);
}  // namespace QvSerialize

namespace HalvexYknCommand {
// The complete command telegram: command data, CP over it, LP over data and CP.
Bytes getCommandBytes(AddressMode address, uint8_t opCode, std::span<const uint8_t> parameters);
// InvalidCrcException "Checksum error detected in QV answer." when CP or LP differ (or the
// telegram is too short to hold them).
void checkCpAndLpWithException(std::span<const uint8_t> answer);
bool isQvAnswerError(std::span<const uint8_t> answer);
uint8_t extractQvAnswerErrorCode(std::span<const uint8_t> answer);
// The data bytes of an OK answer, after the check; an error answer is logged and thrown as
// GeneralUsbDeviceCommunicationException::forQvErrorCode.
Bytes extractQvAnswer(std::span<const uint8_t> answer);
}  // namespace HalvexYknCommand

}  // namespace halvex::usb
