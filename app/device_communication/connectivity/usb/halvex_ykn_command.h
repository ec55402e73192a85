#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "device_communication/connectivity/usb/address_mode.h"
#include "shared/qv_bus/qv_frame.h"

// QV-Bus telegrams. A command is [header, op code, parameters..., CP, LP] with
// header = ((n + 1) << 4) | bus code of the target; an answer is [header, data..., CP, LP] with
// header & 0x8F being 0x0D (OK) or 0x8D (error) and bits 4-6 the number of data bytes.
namespace halvex::usb {

using Bytes = std::vector<uint8_t>;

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
