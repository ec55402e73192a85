#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvex::usb {

// The 32 addresses of the QV-Bus in declaration order; the order is the address's number, used by
// profile data points whose values are positions.
enum class AddressMode : uint8_t {
  pp,
  qv_1, qv_2, qv_3, qv_4, qv_5, qv_6, qv_7, qv_8,
  qv_9, qv_10, qv_11, qv_12, qv_13, qv_14, qv_15, qv_16,
  reservedQv_17, reservedQv_18, reservedQv_19, reservedQv_20,
  reservedQv_21, reservedQv_22, reservedQv_23, reservedQv_24,
  broadcast,
  onEvent,
  busMaster,
  toolSlave,
  ppx,
  answerOk,
  answerError,
};

inline constexpr int addressModeCount = 32;

// Bus code of the address (bits 7 and 0 to 3 only).
uint8_t busCode(AddressMode mode);
// Position in the declaration order, 0 to 31.
int number(AddressMode mode);
// "PP", "QV1", ..., "ANSWER ERROR".
const std::string& displayName(AddressMode mode);
// "AddressMode.qv_3"
std::string toString(AddressMode mode);
// The member at a position, none outside 0 to 31.
std::optional<AddressMode> addressModeAt(int position);
// The member with this bus code; every code with bits 4 to 6 clear belongs to exactly one.
std::optional<AddressMode> addressModeFromBusCode(uint8_t code);
// qv_1 ... qv_16: the addressable bus addresses (the reserved ones are never scanned or assigned).
const std::vector<AddressMode>& qvAddresses();

// The member whose position equals the position of the first possible value equal to `value`.
template <typename T>
std::optional<AddressMode> getFromPossibleValues(const T& value, const std::vector<T>& possibleValues) {
  for (size_t i = 0; i < possibleValues.size(); ++i)
    if (possibleValues[i] == value) return addressModeAt(static_cast<int>(i));
  return std::nullopt;
}

}  // namespace halvex::usb
