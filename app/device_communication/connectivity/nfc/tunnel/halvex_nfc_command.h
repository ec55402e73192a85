#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/qv_operation.h"

// Frames of the bus tunnel through a device's tag. V2 (NXP, AMS):
// [L][code][body][CRC-16 big-endian over bytes 0..L-3]; V1 (Panasonic, no CRC): [length 16 bits][code][body].
// The bus command inside is [((n + 1) << 4) | pp, command code, n parameters], without parity bytes.
namespace halvex::nfc {

using Bytes = std::vector<uint8_t>;

// The tunnel operations and answer kinds, with their one-byte codes.
enum class HalvexNfcCommand : uint8_t {
  qvCommand = 0x01,
  getLastQvAnswer = 0x02,
  qvAnswer = 0x03,
  qvAnswerDelayed = 0x04,
  qvAnswerError = 0x05,
  protocolError = 0x06,
};
// The member of a code; an unknown code is logged and thrown as
// GeneralNfcDeviceCommunicationException "NFC command: <code> does not exist".
HalvexNfcCommand halvexNfcCommandFromCode(int code);
std::string memberName(HalvexNfcCommand command);  // "qvAnswer"

// The bus command carried by a frame, to the point-to-point address.
Bytes tunnelledBusCommand(const QvOperation& operation, const Bytes& parameters);

namespace HalvexNfcCommandV2 {
std::string toString(HalvexNfcCommand command);  // "HalvexNfcCommandV2.qvAnswer"
Bytes getCommandBytes(const QvOperation& operation, const Bytes& parameters);
Bytes getLastAnswerCommandBytes();
// Checks the length byte and the CRC-16 (bytes after L are ignored), then names the kind.
HalvexNfcCommand getQvAnswerType(const Bytes& answer);
// The bus answer of a qvAnswer frame: bytes [3, L - 2).
Bytes extractQvAnswer(const Bytes& answer);
// Byte 2; none when the answer is shorter than 3 bytes.
std::optional<int> extractQvAnswerErrorCode(const Bytes& answer);
// Byte 2 when L = 5, else bytes 2 and 3.
std::optional<int> extractNfcProtocolErrorCode(const Bytes& answer);
}  // namespace HalvexNfcCommandV2

namespace HalvexNfcCommandV1 {
std::string toString(HalvexNfcCommand command);  // "HalvexNfcCommandV1.qvAnswer"
Bytes getCommandBytes(const QvOperation& operation, const Bytes& parameters);
Bytes getLastAnswerCommandBytes();
// The request with code 0 that probes whether a device speaks this tunnel version.
Bytes getInvalidCommandBytes();
HalvexNfcCommand getQvAnswerType(const Bytes& answer);
// The bus answer: bytes [5, total length), cut at the end of what was read.
Bytes extractQvAnswer(const Bytes& answer);
// Byte 4; none when the answer is shorter than 5 bytes.
std::optional<int> extractQvAnswerErrorCode(const Bytes& answer);
// Bytes 3 and 4.
std::optional<int> extractNfcProtocolErrorCode(const Bytes& answer);
}  // namespace HalvexNfcCommandV1

// The failure for a qvAnswerError frame: "Received QV Answer Error with error code: QvErrorCode.x"
// (a missing code counts as 19).
[[noreturn]] void throwQvAnswerError(std::optional<int> code);

}  // namespace halvex::nfc
