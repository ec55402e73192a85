/*
 * Builds QV command telegrams and takes answers apart. A command starts as header, op code and
 * parameters and becomes a full telegram when the two check bytes are added. An answer goes
 * through the checksum test first, then the error test, and only then are its data bytes cut out.
 */
#include "device_communication/connectivity/usb/halvex_ykn_command.h"

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

namespace QvSerialize {
Bytes getQvCommandData(AddressMode address, uint8_t opCode, std::span<const uint8_t> parameters) {
  if (parameters.size() > maxQvCommandParameters)
    throw ArgumentError("A QV command carries at most 6 parameter bytes, got " + std::to_string(parameters.size()));
  Bytes data;
  data.reserve(parameters.size() + 4);
  // The count includes the op code: 2 parameters give (2 + 1) << 4 = 0x30 plus the bus code. With
  // 6 parameters it is 7, the most that bits 4 to 6 can hold.
  data.push_back(static_cast<uint8_t>(((parameters.size() + 1) << 4) | busCode(address)));
  data.push_back(opCode);
  data.insert(data.end(), parameters.begin(), parameters.end());
  return data;
}
}  // namespace QvSerialize

namespace HalvexYknCommand {
namespace {
const logging::LoggerPtr& logger() {
  static const logging::LoggerPtr log = logging::LoggerFactoryInstance::getLoggerByName("HalvexYknCommand");
  return log;
}
}  // namespace

Bytes getCommandBytes(AddressMode address, uint8_t opCode, std::span<const uint8_t> parameters) {
  Bytes telegram = QvSerialize::getQvCommandData(address, opCode, parameters);
  // CP must be appended first, because LP is calculated over it too.
  telegram.push_back(Uint8ListExtensions::calculateCrossParity(telegram));
  telegram.push_back(Uint8ListExtensions::calculateLengthParity(telegram));
  return telegram;
}

void checkCpAndLpWithException(std::span<const uint8_t> answer) {
  // The size test comes first, as the subtractions below would wrap around on a shorter answer.
  const bool ok = answer.size() >= 3 &&
                  Uint8ListExtensions::calculateCrossParity(answer.first(answer.size() - 2)) == answer[answer.size() - 2] &&
                  Uint8ListExtensions::calculateLengthParity(answer.first(answer.size() - 1)) == answer.back();
  if (!ok) throw InvalidCrcException("Checksum error detected in QV answer.");
}

// Bits 4 to 6 do not matter, so 0x8D and 0x9D are both errors while 0x4D is not.
bool isQvAnswerError(std::span<const uint8_t> answer) { return !answer.empty() && (answer[0] & 0x8D) == 0x8D; }

uint8_t extractQvAnswerErrorCode(std::span<const uint8_t> answer) { return answer.size() > 1 ? answer[1] : 0; }

Bytes extractQvAnswer(std::span<const uint8_t> answer) {
  checkCpAndLpWithException(answer);
  if (isQvAnswerError(answer)) {
    const int code = extractQvAnswerErrorCode(answer);
    logger()->error("QV answered with error: {Code}", {std::to_string(code)});
    throw GeneralUsbDeviceCommunicationException::forQvErrorCode(code);
  }
  // Header 0x4D gives m = 4, so at least 7 bytes are needed and bytes 1 to 4 are returned.
  const size_t m = (answer[0] >> 4) & 7u;
  if (answer.size() < m + 3) throw InvalidCrcException("Checksum error detected in QV answer.");
  return Bytes(answer.begin() + 1, answer.begin() + 1 + m);
}
}  // namespace HalvexYknCommand

}  // namespace halvex::usb
