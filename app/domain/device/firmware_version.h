#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// A firmware version "x Vaa.bb-cccc".
struct FirmwareVersion {
  int x = 0;
  int aa = 0;
  int bb = 0;
  int cccc = 0;

  // The first stretch matching "x Vaa.bb-cccc" anywhere in the text (cccc of four or five digits),
  // or none; none too when x or cccc is more than its bytes hold.
  static std::optional<FirmwareVersion> fromString(std::optional<std::string_view> text);
  // "1 V02.03-0004"
  std::string toString() const;
  bool operator==(const FirmwareVersion&) const = default;
};

namespace FirmwareVersionSerializer {
// x, aa, bb, cccc high byte, cccc low byte.
std::vector<uint8_t> serialize(const FirmwareVersion& version);
// Exactly 5 bytes with aa and bb below 100, else none.
std::optional<FirmwareVersion> deserialize(const std::vector<uint8_t>& bytes);
}  // namespace FirmwareVersionSerializer

}  // namespace halvex
