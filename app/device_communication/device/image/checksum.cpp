/*
 * Computes table-driven CRC-32 and CRC-16 values, compares them with or stores them in the same
 * byte buffer, and cuts buffers into chunks. The check and add functions first compute over the
 * covered range and then go through the big-endian helpers for the stored bytes. Ranges are tested
 * before bytes are touched, so a bad one throws std::out_of_range and leaves the buffer unchanged.
 * The stored checksum has to lie outside the range it covers, or adding it would alter the bytes
 * just summed.
 */
#include "device_communication/device/image/checksum.h"

#include <array>
#include <sstream>
#include <string>
#include <stdexcept>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/exceptions/state_error.h"

namespace halvex {
namespace {

// Images are a few hundred bytes: the table is built per call rather than kept.
template <typename T>
std::array<T, 256> reflectedTable(T polynomial) {
  std::array<T, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    // Bits leave at the low end, so the polynomial is passed in bit-reversed form. With 0xA001,
    // entry 1 goes 0x0001, 0xA001, 0xF001 and so on, and ends as 0xC0C1 after eight steps.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<T>((c >> 1) ^ polynomial) : static_cast<T>(c >> 1);
    table[i] = c;
  }
  return table;
}

void checkRange(const std::vector<uint8_t>& bytes, size_t start, size_t length, const std::string& what) {
  // Written as a subtraction because start + length could wrap around; testing start first keeps
  // size - start from going below zero. For 10 bytes, start 8 with length 3 fails as 3 > 2, while
  // start 10 with length 0 passes.
  if (start > bytes.size() || length > bytes.size() - start)
    throw std::out_of_range(what + " range " + std::to_string(start) + "+" + std::to_string(length) + " outside " +
                            std::to_string(bytes.size()) + " bytes");
}

// Lower-case hexadecimal without leading zeros.
std::string hex(uint32_t v) {
  std::ostringstream out;
  out << std::hex << v;
  return out.str();
}

uint32_t readBigEndian(const std::vector<uint8_t>& bytes, size_t position, size_t width) {
  checkRange(bytes, position, width, "CRC");
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | bytes[position + i];
  return v;
}

void writeBigEndian(std::vector<uint8_t>& bytes, size_t position, size_t width, uint32_t value) {
  checkRange(bytes, position, width, "CRC");
  // The highest byte goes first: width 2 and value 0x1234 shift by 8 and then by 0, storing 0x12,
  // 0x34.
  for (size_t i = 0; i < width; ++i) bytes[position + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

}  // namespace

namespace Checksum {

uint32_t calculateCrc32(const std::vector<uint8_t>& bytes, size_t start, size_t length) {
  checkRange(bytes, start, length, "CRC-32");
  const auto table = reflectedTable<uint32_t>(0xEDB88320u);
  // The register starts with all bits set and is inverted at the end, so an empty range gives 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = start; i < start + length; ++i) crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
  return crc ^ 0xFFFFFFFFu;
}

uint32_t crc32(const std::vector<uint8_t>& bytes) { return calculateCrc32(bytes, 0, bytes.size()); }

void checkCrc32WithException(const std::vector<uint8_t>& bytes, size_t start, size_t end, size_t position) {
  // Both sizes are unsigned: without this test end - start would wrap to a huge length.
  if (end < start) throw ArgumentError("CRC-32 range ends before it starts");
  const uint32_t computed = calculateCrc32(bytes, start, end - start);
  const uint32_t stored = readBigEndian(bytes, position, 4);
  // "Expected" is the value computed from the data, "Actual" the one found in the buffer.
  if (computed != stored) throw InvalidCrcException("Invalid CRC32. Expected=0x" + hex(computed) + ", Actual=0x" + hex(stored));
}

void addCrc32(std::vector<uint8_t>& bytes, size_t start, size_t end, size_t position) {
  if (end < start) throw ArgumentError("CRC-32 range ends before it starts");
  writeBigEndian(bytes, position, 4, calculateCrc32(bytes, start, end - start));
}

uint16_t calculateCrc16(const std::vector<uint8_t>& bytes, size_t n) {
  checkRange(bytes, 0, n, "CRC-16");
  const auto table = reflectedTable<uint16_t>(0xA001);
  // Unlike the CRC-32, this one starts at 0 and has no final inversion, so leading zero bytes do
  // not change the result.
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

uint16_t crc16(const std::vector<uint8_t>& bytes) { return calculateCrc16(bytes, bytes.size()); }

void checkCrc16WithException(const std::vector<uint8_t>& bytes, size_t n, size_t position) {
  const uint16_t computed = calculateCrc16(bytes, n);
  const auto stored = readBigEndian(bytes, position, 2);
  if (computed != stored) throw InvalidCrcException("Invalid CRC16. Expected=0x" + hex(computed) + ", Actual=0x" + hex(stored));
}

void addCrc16(std::vector<uint8_t>& bytes, size_t n, size_t position) {
  writeBigEndian(bytes, position, 2, calculateCrc16(bytes, n));
}

}  // namespace Checksum

namespace SplitToEqualChunks {

std::vector<std::vector<uint8_t>> splitToEqualChunks(const std::vector<uint8_t>& bytes, size_t size) {
  if (size < 1) throw ArgumentError("Chunk size must be at least 1");
  std::vector<std::vector<uint8_t>> chunks;
  // Ten bytes with size 4 give chunks of 4, 4 and 2; empty input gives no chunks. A size of 0
  // would never advance the loop, hence the check above.
  for (size_t i = 0; i < bytes.size(); i += size) {
    const size_t end = std::min(bytes.size(), i + size);
    chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return chunks;
}

}  // namespace SplitToEqualChunks
}  // namespace halvex
