/*
 * Classifies telegrams by their header byte, verifies their two check bytes and names the address
 * in the header. The functions keep no state. The low four header bits and the top bit carry kind
 * and address, and the three bits between them the number of data bytes.
 */
#include "qvmon/telegram.h"

#include "shared/qv_bus/qv_frame.h"

namespace halvex::qvmon {

TelegramKind kindOf(std::span<const uint8_t> telegram) {
  if (telegram.empty()) return TelegramKind::unrecognised;
  // Tested before the data count, since an answer may carry data too: 0x1D is an answer, 0x10 a
  // command with one data byte, and 0x00 is unrecognised.
  if ((telegram[0] & 0x0F) == 0x0D) return TelegramKind::answer;
  return dataByteCount(telegram[0]) >= 1 ? TelegramKind::command : TelegramKind::unrecognised;
}

// Meaningful for answers only; in a command the same bit belongs to the address, as in 0x80 for
// "QV5 ".
bool isErrorAnswer(std::span<const uint8_t> telegram) { return !telegram.empty() && (telegram[0] & 0x80) != 0; }

bool checkBytesRight(std::span<const uint8_t> telegram) {
  if (telegram.size() < 3) return false;
  const auto block = telegram.first(telegram.size() - 2);
  // The last byte also covers the cross parity byte before it, so the two checks run over
  // different lengths.
  const auto withCp = telegram.first(telegram.size() - 1);
  return usb::Uint8ListExtensions::calculateCrossParity(block) == telegram[telegram.size() - 2] &&
         usb::Uint8ListExtensions::calculateLengthParity(withCp) == telegram.back();
}

std::optional<std::string> addressName(uint8_t header) {
  // The mask drops the data count, so 0x14 and 0x34 both give "QV2 ".
  switch (header & 0x8F) {
    case 0x00: return "QV1 ";
    case 0x04: return "QV2 ";
    case 0x08: return "QV3 ";
    case 0x0C: return "QV4 ";
    case 0x80: return "QV5 ";
    case 0x84: return "QV6 ";
    case 0x88: return "QV7 ";
    case 0x8C: return "QV8 ";
    case 0x03: return "QV9";
    case 0x07: return "QV10";
    case 0x0B: return "QV11";
    case 0x0F: return "QV12";
    case 0x83: return "QV13";
    case 0x87: return "QV14";
    case 0x8B: return "QV15";
    case 0x8F: return "QV16";
    case 0x02: return "QV17";
    case 0x06: return "QV18";
    case 0x0A: return "QV19";
    case 0x0E: return "QV20";
    case 0x82: return "QV21";
    case 0x86: return "QV22";
    case 0x8A: return "QV23";
    case 0x8E: return "QV24";
    case 0x01: return "PP  ";
    case 0x05: return "Tool";
    case 0x09: return "BC  ";
    case 0x81: return "OE  ";
    case 0x85: return "BM  ";
    case 0x89: return "PPX";
    default: return std::nullopt;
  }
}

}  // namespace halvex::qvmon
