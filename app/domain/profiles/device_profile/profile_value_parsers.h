#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace halvex {

// Two numbers: first and last of a pool range, or start and length of a bus command range.
struct Range {
  int64_t first = 0;
  int64_t second = 0;
  bool operator==(const Range&) const = default;
};

struct LengthAndSign {
  int64_t lengthInBytes = 0;
  bool isSigned = false;
  bool operator==(const LengthAndSign&) const = default;
};

// The largest byte position a profile may name in a telegram, a pool or a data point.
inline constexpr int64_t kLargestProfileByteIndex = 0xFFFF;

// Each parser logs what it cannot read and returns none; none of them throws.

namespace RestrictionRangeParser {
// "[-128,127]" -> 1 byte, signed.
std::optional<LengthAndSign> determineLengthInBytesAndSign(std::string_view restriction);
// "[<integer>,<integer>]" with optional signs and no blanks.
bool matchesRangePattern(std::string_view restriction);
}  // namespace RestrictionRangeParser

namespace IntRangeParser {
// "[3,6]" -> first 3, last 6; first <= last <= kLargestProfileByteIndex.
std::optional<Range> parse(std::string_view text);
}  // namespace IntRangeParser

namespace QvOperationRangeParser {
// "[2,5]" -> start 2, length 4; positions 0 to kLargestProfileByteIndex, length 0 or more.
std::optional<Range> parse(std::string_view text);
}  // namespace QvOperationRangeParser

namespace QvOperationTemplateParser {
// "[1,2,300]" -> 01 02 2C.
std::optional<std::vector<uint8_t>> parse(std::string_view text);
}  // namespace QvOperationTemplateParser

// Integers of profile texts: decimal with an optional sign, or hexadecimal after "0x". None for
// anything else (blanks included) and for values outside 64 bits.
std::optional<int64_t> parseProfileInt(std::string_view text);
// The text without blanks, tabs and line breaks around it.
std::string_view trimProfileText(std::string_view text);
// A floating-point number of a profile text (surrounding blanks allowed), or none.
std::optional<double> parseProfileDouble(std::string_view text);

}  // namespace halvex
