#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvex {

// CRC helpers of the tag link: CRC-32/ISO-HDLC over tag memory blocks and headers, CRC-16/ARC over
// the bus tunnel's commands and answers. Both are stored big-endian.
namespace Checksum {

uint32_t crc32(const std::vector<uint8_t>& bytes);
// CRC-32 of `length` bytes from `start`.
uint32_t calculateCrc32(const std::vector<uint8_t>& bytes, size_t start, size_t length);
// Compares the CRC-32 of bytes [start, end) with the 4 bytes at `position`; throws InvalidCrcException
// "Invalid CRC32. Expected=0x<computed>, Actual=0x<stored>" on mismatch.
void checkCrc32WithException(const std::vector<uint8_t>& bytes, size_t start, size_t end, size_t position);
// Writes the CRC-32 of bytes [start, end) at `position`.
void addCrc32(std::vector<uint8_t>& bytes, size_t start, size_t end, size_t position);

uint16_t crc16(const std::vector<uint8_t>& bytes);
// CRC-16 of the first n bytes.
uint16_t calculateCrc16(const std::vector<uint8_t>& bytes, size_t n);
void checkCrc16WithException(const std::vector<uint8_t>& bytes, size_t n, size_t position);
void addCrc16(std::vector<uint8_t>& bytes, size_t n, size_t position);

}  // namespace Checksum

namespace SplitToEqualChunks {
// Consecutive chunks of `size` bytes, the last holding what is left; size must be at least 1.
std::vector<std::vector<uint8_t>> splitToEqualChunks(const std::vector<uint8_t>& bytes, size_t size);
}  // namespace SplitToEqualChunks

}  // namespace halvex
