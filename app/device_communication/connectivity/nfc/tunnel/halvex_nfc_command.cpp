/*
 * Builds and takes apart the frames that carry bus commands through a tag, in two versions with
 * different length fields and offsets. Both wrap the same tunnelled bus command and share one set
 * of codes. For an answer, getQvAnswerType comes first, and the kind it returns decides which
 * extract function fits. The extract functions do not look at the code byte, and in V2 they do not
 * check the CRC either.
 */
#include "device_communication/connectivity/nfc/tunnel/halvex_nfc_command.h"

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/qv_error_code.h"
#include "device_communication/device/image/checksum.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {
constexpr uint8_t kPointToPointCode = 0x01;
logging::LoggerPtr logger() { return logging::LoggerFactoryInstance::getLoggerByName("HalvexNfcCommand"); }
}  // namespace

HalvexNfcCommand halvexNfcCommandFromCode(int code) {
  // The cast relies on the codes running from 1 to 6 without gaps. A new code needs this range and
  // memberName extended as well.
  if (code >= 1 && code <= 6) return static_cast<HalvexNfcCommand>(code);
  const std::string message = "NFC command: " + std::to_string(code) + " does not exist";
  logger()->error("{Message}", {message});
  throw GeneralNfcDeviceCommunicationException(message);
}

std::string memberName(HalvexNfcCommand command) {
  switch (command) {
    case HalvexNfcCommand::qvCommand: return "qvCommand";
    case HalvexNfcCommand::getLastQvAnswer: return "getLastQvAnswer";
    case HalvexNfcCommand::qvAnswer: return "qvAnswer";
    case HalvexNfcCommand::qvAnswerDelayed: return "qvAnswerDelayed";
    case HalvexNfcCommand::qvAnswerError: return "qvAnswerError";
    case HalvexNfcCommand::protocolError: return "protocolError";
  }
  return "";
}

Bytes tunnelledBusCommand(const QvOperation& operation, const Bytes& parameters) {
  // The upper four bits count the command code plus the parameters: two parameters give (3 << 4) |
  // 1 = 0x31. Four bits leave room for at most 14 parameters.
  Bytes command{static_cast<uint8_t>(((parameters.size() + 1) << 4) | kPointToPointCode),
                static_cast<uint8_t>(operation.opCode)};
  command.insert(command.end(), parameters.begin(), parameters.end());
  return command;
}

void throwQvAnswerError(std::optional<int> code) {
  const auto error = usb::qvErrorCodeFromValue(code.value_or(19));
  throw GeneralNfcDeviceCommunicationException("Received QV Answer Error with error code: " + usb::toString(error));
}

namespace HalvexNfcCommandV2 {

std::string toString(HalvexNfcCommand command) { return "HalvexNfcCommandV2." + memberName(command); }

namespace {
Bytes framed(uint8_t code, const Bytes& body) {
  // The length byte counts itself, the code and the two CRC bytes, hence the 4. An empty body
  // gives a frame of length 4.
  Bytes frame{static_cast<uint8_t>(body.size() + 4), code};
  frame.insert(frame.end(), body.begin(), body.end());
  // Makes room for the CRC first; it then covers everything before these two bytes and is written
  // into them.
  frame.resize(frame.size() + 2);
  Checksum::addCrc16(frame, frame.size() - 2, frame.size() - 2);
  return frame;
}
}  // namespace

Bytes getCommandBytes(const QvOperation& operation, const Bytes& parameters) {
  return framed(static_cast<uint8_t>(HalvexNfcCommand::qvCommand), tunnelledBusCommand(operation, parameters));
}

Bytes getLastAnswerCommandBytes() { return framed(static_cast<uint8_t>(HalvexNfcCommand::getLastQvAnswer), {}); }

HalvexNfcCommand getQvAnswerType(const Bytes& answer) {
  const int length = answer.empty() ? 0 : answer[0];
  // A length below 2 would make the CRC position negative, and one beyond the received bytes would
  // make the copy below read past the end. An empty answer counts as length 0 and is rejected too.
  if (length < 2 || answer.size() < static_cast<size_t>(length)) {
    const std::string message = "Received NFC tunnel answer with illegal length byte " + std::to_string(length);
    logger()->error("{Message}", {message});
    throw GeneralNfcDeviceCommunicationException(message);
  }
  // The copy ends at the length byte's value, so surplus bytes read from the tag do not disturb
  // the CRC check. The code byte is interpreted only after that check.
  const Bytes frame(answer.begin(), answer.begin() + length);
  Checksum::checkCrc16WithException(frame, static_cast<size_t>(length - 2), static_cast<size_t>(length - 2));
  return halvexNfcCommandFromCode(answer[1]);
}

Bytes extractQvAnswer(const Bytes& answer) {
  const size_t length = answer.empty() ? 0 : std::min<size_t>(answer[0], answer.size());
  // Three leading bytes and two CRC bytes surround the bus answer, so anything shorter holds none.
  // With length 8, bytes 3, 4 and 5 are returned.
  if (length < 5) return {};
  return Bytes(answer.begin() + 3, answer.begin() + static_cast<std::ptrdiff_t>(length - 2));
}

std::optional<int> extractQvAnswerErrorCode(const Bytes& answer) {
  if (answer.size() < 3) return std::nullopt;
  return answer[2];
}

std::optional<int> extractNfcProtocolErrorCode(const Bytes& answer) {
  if (answer.size() < 3) return std::nullopt;
  // A frame of length 5 has room for just one code byte before its CRC. Longer ones carry two,
  // high byte first: 0x01 and 0x02 give 258.
  if (answer[0] == 5 || answer.size() < 4) return answer[2];
  return (answer[2] << 8) | answer[3];
}

}  // namespace HalvexNfcCommandV2

namespace HalvexNfcCommandV1 {

std::string toString(HalvexNfcCommand command) { return "HalvexNfcCommandV1." + memberName(command); }

namespace {
Bytes framed(uint8_t code, const Bytes& body) {
  // The 4 stands for two length bytes, the code and the fixed 0x01, so an empty body yields 00 04,
  // the code, 01.
  const size_t length = body.size() + 4;
  Bytes frame{static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), code, 0x01};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}
}  // namespace

Bytes getCommandBytes(const QvOperation& operation, const Bytes& parameters) {
  return framed(static_cast<uint8_t>(HalvexNfcCommand::qvCommand), tunnelledBusCommand(operation, parameters));
}
Bytes getLastAnswerCommandBytes() { return framed(static_cast<uint8_t>(HalvexNfcCommand::getLastQvAnswer), {}); }
// Code 0 lies outside the range that halvexNfcCommandFromCode accepts, so it cannot collide with a
// real command.
Bytes getInvalidCommandBytes() { return framed(0x00, {}); }

HalvexNfcCommand getQvAnswerType(const Bytes& answer) {
  // The code sits at index 2, after the two length bytes, so three bytes are the minimum. The
  // length field itself is not compared here.
  if (answer.size() < 3) {
    const std::string message = "Received NFC tunnel answer with illegal length byte " + std::to_string(answer.size());
    logger()->error("{Message}", {message});
    throw GeneralNfcDeviceCommunicationException(message);
  }
  return halvexNfcCommandFromCode(answer[2]);
}

Bytes extractQvAnswer(const Bytes& answer) {
  if (answer.size() < 2) return {};
  // The smaller of the stated and received sizes keeps the range inside the buffer. A stated
  // length of 8 with all 8 bytes read returns bytes 5 to 7; with only 7 read, bytes 5 and 6.
  const size_t length = std::min<size_t>((answer[0] << 8) | answer[1], answer.size());
  if (length <= 5) return {};
  return Bytes(answer.begin() + 5, answer.begin() + static_cast<std::ptrdiff_t>(length));
}

std::optional<int> extractQvAnswerErrorCode(const Bytes& answer) {
  if (answer.size() < 5) return std::nullopt;
  return answer[4];
}

std::optional<int> extractNfcProtocolErrorCode(const Bytes& answer) {
  if (answer.size() < 5) return std::nullopt;
  // High byte first, starting one byte earlier than the bus error code: 0x01 and 0x02 give 258.
  return (answer[3] << 8) | answer[4];
}

}  // namespace HalvexNfcCommandV1

}  // namespace halvex::nfc
