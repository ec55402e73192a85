#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

using Bytes = std::vector<uint8_t>;

// The unsigned big-endian integer of `length` bytes from `offset` (ArgumentError when the bytes
// are not there or do not fit 64 bits).
uint64_t toInt(const Bytes& bytes, int length, int offset = 0);
// The bytes from start up to (not including) end; ArgumentError for a range outside the list.
Bytes copyOfRange(const Bytes& bytes, int start, int end);
// A list of newLength bytes: the first ones copied, the rest zero; empty below 1.
Bytes copyOf(const Bytes& bytes, int newLength);
// Copies the bytes into target from offset on (a negative offset counts as 0), as far as both
// lists reach; returns target.
Bytes& copyWithOffset(const Bytes& bytes, Bytes& target, int offset = 0);
std::optional<uint8_t> getOrNull(const Bytes& bytes, int index);
// Two upper-case digits per byte, no separators: 0A FF gives "0AFF".
std::string toHexString(const Bytes& bytes);
// Per byte its lower-case digits without padding: 0A FF gives "a", "ff".
std::vector<std::string> toHexStringIterable(const Bytes& bytes);

}  // namespace halvex
