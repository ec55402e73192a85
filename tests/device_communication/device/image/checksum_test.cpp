/*
 * Checks the CRC-16 and CRC-32 helpers and the splitting of bytes into chunks. One nine-digit
 * input with well-known checksums runs through the calculating, adding and checking functions, so
 * an error in any of them shows against a fixed value. Mismatches must carry both checksums in
 * their message, and positions outside the bytes must throw instead of reading past the end.
 */
#include <gtest/gtest.h>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/image/checksum.h"
#include "shared/exceptions/state_error.h"

namespace halvex {
namespace {

const std::vector<uint8_t> kDigits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(ChecksumTest, CheckValuesOfTheStandardAlgorithms) {
  EXPECT_EQ(Checksum::crc32(kDigits), 0xCBF43926u);
  EXPECT_EQ(Checksum::crc16(kDigits), 0xBB3D);
  // With no input the initial value and the final inversion of CRC-32 cancel out, leaving 0.
  EXPECT_EQ(Checksum::crc32({}), 0u);
  std::vector<uint8_t> padded{0xAA, 0xBB};
  padded.insert(padded.end(), kDigits.begin(), kDigits.end());
  // The arguments here are start and length: 9 bytes from index 2 reach the end of the 11.
  EXPECT_EQ(Checksum::calculateCrc32(padded, 2, 9), 0xCBF43926u);
  padded.push_back(0xCC);
  // The vector holds ten bytes, and the length of 9 keeps the trailing 0xCC out of the checksum.
  EXPECT_EQ(Checksum::calculateCrc16(std::vector<uint8_t>(padded.begin() + 2, padded.end()), 9), 0xBB3D);
}

TEST(ChecksumTest, AddedCrcsAreStoredBigEndianAndPassTheirCheck) {
  // A block with its CRC-32 in the last four bytes.
  auto block = kDigits;
  block.resize(13);
  Checksum::addCrc32(block, 0, 9, 9);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 9, block.end()), (std::vector<uint8_t>{0xCB, 0xF4, 0x39, 0x26}));
  EXPECT_NO_THROW(Checksum::checkCrc32WithException(block, 0, 9, 9));

  // A header with its CRC-32 in front, covering what follows.
  std::vector<uint8_t> header(4);
  header.insert(header.end(), kDigits.begin(), kDigits.end());
  // Unlike calculateCrc32, this takes start and end: bytes 4 up to but not including 13 are
  // covered, and the result goes to index 0.
  Checksum::addCrc32(header, 4, 13, 0);
  EXPECT_NO_THROW(Checksum::checkCrc32WithException(header, 4, 13, 0));

  auto command = kDigits;
  command.resize(11);
  Checksum::addCrc16(command, 9, 9);
  EXPECT_EQ(command[9], 0xBB);
  EXPECT_EQ(command[10], 0x3D);
  EXPECT_NO_THROW(Checksum::checkCrc16WithException(command, 9, 9));
}

TEST(ChecksumTest, MismatchNamesComputedThenStoredInShortLowerCaseHex) {
  auto block = kDigits;
  // The stored bytes read as 0x00000ABC, which the message shortens to 0xabc. The computed value
  // is the one called expected.
  block.insert(block.end(), {0x00, 0x00, 0x0A, 0xBC});
  try {
    Checksum::checkCrc32WithException(block, 0, 9, 9);
    FAIL();
  } catch (const InvalidCrcException& e) {
    EXPECT_EQ(e.message(), "Invalid CRC32. Expected=0xcbf43926, Actual=0xabc");
    EXPECT_EQ(e.logSearchErrorId(), LogSearchErrorId::crcFailure);
  }
  auto command = kDigits;
  command.insert(command.end(), {0x00, 0x01});
  try {
    Checksum::checkCrc16WithException(command, 9, 9);
    FAIL();
  } catch (const InvalidCrcException& e) {
    EXPECT_EQ(e.message(), "Invalid CRC16. Expected=0xbb3d, Actual=0x1");
  }
}

TEST(ChecksumTest, CrcPositionsOutsideTheBytesAreRangeErrors) {
  // A CRC-32 at index 7 would need bytes 7 to 10, but the input ends at 8.
  EXPECT_THROW(Checksum::checkCrc32WithException(kDigits, 0, 9, 7), std::out_of_range);
  EXPECT_THROW(Checksum::calculateCrc16(kDigits, 10), std::out_of_range);
}

TEST(SplitToEqualChunksTest, LastChunkHoldsTheRest) {
  struct Case {
    size_t length, size;
    std::vector<size_t> chunkLengths;
  };
  // 10 bytes in chunks of 4 give 4, 4, 2. An exact multiple adds no empty chunk, no bytes give no
  // chunks, and a size above the length gives one short chunk.
  for (const auto& c : std::vector<Case>{{10, 4, {4, 4, 2}}, {8, 4, {4, 4}}, {0, 4, {}}, {3, 1, {1, 1, 1}}, {2, 5, {2}}}) {
    std::vector<uint8_t> bytes(c.length);
    for (size_t i = 0; i < c.length; ++i) bytes[i] = static_cast<uint8_t>(i);
    auto chunks = SplitToEqualChunks::splitToEqualChunks(bytes, c.size);
    std::vector<size_t> lengths;
    std::vector<uint8_t> joined;
    for (const auto& chunk : chunks) {
      lengths.push_back(chunk.size());
      joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(lengths, c.chunkLengths) << c.length << "/" << c.size;
    EXPECT_EQ(joined, bytes);
  }
  // A chunk size of zero could never use up the bytes, so it is refused.
  EXPECT_THROW(SplitToEqualChunks::splitToEqualChunks({1}, 0), ArgumentError);
}

}  // namespace
}  // namespace halvex
