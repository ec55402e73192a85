#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/qv_bus/qv_op_codes.h"

// QV-Bus telegrams as the monitor sees them on the line.
namespace halvex::qvmon {

using Bytes = std::vector<uint8_t>;

enum class TelegramKind { command, answer, unrecognised };

// Answer: low four header bits 1101; command: any other telegram with at least one data byte.
TelegramKind kindOf(std::span<const uint8_t> telegram);
bool isErrorAnswer(std::span<const uint8_t> telegram);
// Both check bytes (cross parity and longitudinal XOR) are right.
bool checkBytesRight(std::span<const uint8_t> telegram);
// Number of data bytes n of the telegram that starts with this header (0 to 7).
inline size_t dataByteCount(uint8_t header) { return (header >> 4) & 7u; }
// The address name of a header ("QV1 ", "PP  ", "QV9", ...); none for the answer codes.
std::optional<std::string> addressName(uint8_t header);

// The bus login: its parameters and check bytes are the device's secret and are never written out.
inline bool isLogin(std::span<const uint8_t> telegram) {
  return telegram.size() >= 2 && kindOf(telegram) == TelegramKind::command && telegram[1] == usb::QvOpCode::login;
}

}  // namespace halvex::qvmon
