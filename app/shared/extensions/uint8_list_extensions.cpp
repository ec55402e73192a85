/*
 * Reads, copies and prints byte lists. The functions differ in how they treat a bad range: toInt
 * and copyOfRange throw an ArgumentError, getOrNull answers none, and copyOf and copyWithOffset
 * clip to what fits. Only copyWithOffset writes into a list of the caller's; the others return new
 * values.
 */
#include "shared/extensions/uint8_list_extensions.h"

#include <algorithm>
#include <cstdio>

#include "shared/exceptions/state_error.h"

namespace halvex {

uint64_t toInt(const Bytes& bytes, int length, int offset) {
  // Eight bytes fill the 64-bit result; a longer range would shift the leading ones out.
  if (length < 0 || length > 8) throw ArgumentError("length must be between 0 and 8: " + std::to_string(length));
  // The sign is tested before the cast, since a negative offset would turn into a huge size. The
  // sum is taken as size_t, where it cannot overflow an int.
  if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(length) > bytes.size())
    throw ArgumentError("range " + std::to_string(offset) + "+" + std::to_string(length) +
                        " outside a list of " + std::to_string(bytes.size()) + " bytes");
  uint64_t value = 0;
  // Big-endian: 01 02 gives 1 and then 1 * 256 + 2 = 258. A length of 0 gives 0.
  for (int i = 0; i < length; ++i) value = (value << 8) | bytes[static_cast<size_t>(offset + i)];
  return value;
}

Bytes copyOfRange(const Bytes& bytes, int start, int end) {
  // The end is exclusive, so equal bounds are allowed and give an empty list.
  if (start < 0 || end < start || static_cast<size_t>(end) > bytes.size())
    throw ArgumentError("range " + std::to_string(start) + ".." + std::to_string(end) + " outside a list of " +
                        std::to_string(bytes.size()) + " bytes");
  return Bytes(bytes.begin() + start, bytes.begin() + end);
}

Bytes copyOf(const Bytes& bytes, int newLength) {
  if (newLength < 1) return {};
  Bytes copy(static_cast<size_t>(newLength), 0);
  // Copies the shorter of both lengths: 1 2 3 becomes 1 2 at length 2, and 1 2 3 0 0 at length 5.
  std::copy_n(bytes.begin(), std::min(bytes.size(), copy.size()), copy.begin());
  return copy;
}

Bytes& copyWithOffset(const Bytes& bytes, Bytes& target, int offset) {
  const size_t from = static_cast<size_t>(std::max(offset, 0));
  // Must precede the subtraction below, which would wrap around for an offset past the target's
  // end.
  if (from >= target.size()) return target;
  // The target never grows: four bytes written at offset 3 of a five-byte target store only the
  // first two.
  std::copy_n(bytes.begin(), std::min(bytes.size(), target.size() - from), target.begin() + static_cast<long>(from));
  return target;
}

std::optional<uint8_t> getOrNull(const Bytes& bytes, int index) {
  if (index < 0 || static_cast<size_t>(index) >= bytes.size()) return std::nullopt;
  return bytes[static_cast<size_t>(index)];
}

std::string toHexString(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // The high half of the byte comes first, so each byte always takes two digits.
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

std::vector<std::string> toHexStringIterable(const Bytes& bytes) {
  std::vector<std::string> texts;
  texts.reserve(bytes.size());
  char buffer[3];
  for (uint8_t b : bytes) {
    // Unlike toHexString this gives lower case without a leading zero: 0A becomes "a". Two digits
    // and the terminator fill the buffer exactly.
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(b));
    texts.emplace_back(buffer);
  }
  return texts;
}

}  // namespace halvex
