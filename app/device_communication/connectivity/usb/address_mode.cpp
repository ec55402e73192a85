/*
 * Keeps one row per bus address with its code and its two texts, and answers lookups in both
 * directions from it. The table is built on first use and then shared; a row's index is the enum
 * member's position, so the enum, the name list and the assignments must keep the same order.
 * Going from a mode to its code or text is a plain index, while going from a code back to a mode
 * is a search.
 */
#include "device_communication/connectivity/usb/address_mode.h"

#include <array>

namespace halvex::usb {
namespace {

struct AddressInfo {
  uint8_t code;
  const char* memberName;
  std::string displayName;
};

// QV address a (1 to 24): group g = (a-1)/8 picks the low two bits (00, 11, 10); r = (a-1)%8 gives
// bits 2-3 (r % 4) and bit 7 (r / 4). Special addresses all end in 01.
uint8_t qvCode(int a) {
  // 0b01 is left out because the special addresses use it, which keeps the two sets of codes
  // apart. For a = 22: g = 2 and r = 5, so 0b10, 1 << 2 and 1 << 7 give 0x86.
  static constexpr uint8_t lowBits[] = {0b00, 0b11, 0b10};
  const int g = (a - 1) / 8, r = (a - 1) % 8;
  return static_cast<uint8_t>(lowBits[g] | ((r % 4) << 2) | ((r / 4) << 7));
}

const std::array<AddressInfo, addressModeCount>& table() {
  static const std::array<AddressInfo, addressModeCount> infos = [] {
    static const char* names[addressModeCount] = {
        "pp", "qv_1", "qv_2", "qv_3", "qv_4", "qv_5", "qv_6", "qv_7", "qv_8", "qv_9", "qv_10",
        "qv_11", "qv_12", "qv_13", "qv_14", "qv_15", "qv_16", "reservedQv_17", "reservedQv_18",
        "reservedQv_19", "reservedQv_20", "reservedQv_21", "reservedQv_22", "reservedQv_23",
        "reservedQv_24", "broadcast", "onEvent", "busMaster", "toolSlave", "ppx", "answerOk",
        "answerError"};
    std::array<AddressInfo, addressModeCount> t{};
    t[0] = {0x01, names[0], "PP"};
    for (int a = 1; a <= 24; ++a) t[a] = {qvCode(a), names[a], "QV" + std::to_string(a)};
    t[25] = {0x09, names[25], "BROADCAST"};
    t[26] = {0x81, names[26], "ON EVENT"};
    t[27] = {0x85, names[27], "BUS MASTER"};
    t[28] = {0x05, names[28], "TOOL SLAVE"};
    t[29] = {0x89, names[29], "PPX"};
    t[30] = {0x0D, names[30], "ANSWER"};
    t[31] = {0x8D, names[31], "ANSWER ERROR"};
    return t;
  }();
  return infos;
}

}  // namespace

// The index is not range-checked, so mode must be a declared member; addressModeAt filters plain
// integers first.
uint8_t busCode(AddressMode mode) { return table()[number(mode)].code; }
int number(AddressMode mode) { return static_cast<int>(mode); }
const std::string& displayName(AddressMode mode) { return table()[number(mode)].displayName; }
std::string toString(AddressMode mode) { return std::string("AddressMode.") + table()[number(mode)].memberName; }

std::optional<AddressMode> addressModeAt(int position) {
  if (position < 0 || position >= addressModeCount) return std::nullopt;
  return static_cast<AddressMode>(position);
}

// Compares row by row: 0x84 ends at position 6, qv_6, while 0x10 matches no row and gives none.
std::optional<AddressMode> addressModeFromBusCode(uint8_t code) {
  for (int i = 0; i < addressModeCount; ++i)
    if (table()[i].code == code) return static_cast<AddressMode>(i);
  return std::nullopt;
}

const std::vector<AddressMode>& qvAddresses() {
  static const std::vector<AddressMode> list = [] {
    std::vector<AddressMode> l;
    for (int i = number(AddressMode::qv_1); i <= number(AddressMode::qv_16); ++i) l.push_back(static_cast<AddressMode>(i));
    return l;
  }();
  return list;
}

}  // namespace halvex::usb
