/*
 * Pins down the NXP building blocks that need no tag: how a byte range becomes page blocks, which
 * text a NAK code gets, whose turn the SRAM is, and how datapools sent along with an answer are
 * cached. The first three are plain functions checked against tables. The cache keeps state
 * between calls, so the order of steps in its test matters.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/nxp/nxp_primitives.h"
#include "device_communication/device/image/checksum.h"

namespace halvex::nfc {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes the fields in the order toString prints them. endPage is inclusive: 8 bytes from page 5
// end at page 6.
NxpBlock block(int sector, int numBytes, int startPage, int offsetInPage, bool partial, int endPage) {
  return {sector, numBytes, startPage, offsetInPage, partial, endPage};
}

// User memory starts at page 4 of sector 0 with 4 bytes a page, so offset 880 is page 4 + 220 =
// 0xE0. Sector 0 holds 888 user bytes, and offset 888 is therefore page 0 of sector 1. A block
// covers at most 200 bytes (50 pages), and a piece smaller than a page becomes a partial block of
// its own.
TEST(NxpPrimitives, TransfersSplitIntoPagesOfOneSector) {
  const struct {
    int offset, count;
    std::vector<NxpBlock> blocks;
  } cases[] = {
      {2, 10, {block(0, 2, 4, 2, true, 4), block(0, 8, 5, 0, false, 6)}},
      {880, 16, {block(0, 8, 0xE0, 0, false, 0xE1), block(1, 8, 0, 0, false, 1)}},
      {0, 450, {block(0, 200, 4, 0, false, 53), block(0, 200, 54, 0, false, 103), block(0, 48, 104, 0, false, 115),
                block(0, 2, 116, 0, true, 116)}},
      {1, 2, {block(0, 2, 4, 1, true, 4)}},
      {888, 4, {block(1, 4, 0, 0, false, 0)}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitBlocks(c.offset, c.count), c.blocks) << c.offset << "+" << c.count;
  EXPECT_EQ(kSessionRegistersBlock, block(0, 8, 0xEC, 0, false, 0xED));
  EXPECT_EQ(kSramBlock, block(0, 64, 0xF0, 0, false, 0xFF));
  EXPECT_EQ(kCapabilityContainerBlock.startPage, 3);
  EXPECT_EQ(block(0, 2, 4, 2, true, 4).toString(),
            "NxpBlock(sector=0, numBytes=2, startPage=4, offsetInPage=2, isPartialBlock=true, endPage=4)");
  try {
    // Offset 1910 is byte 1022 of sector 1, two bytes before its end at 1024; the other two would
    // need a sector after 1, so the split throws.
    splitBlocks(1910, 4);
    ADD_FAILURE();
  } catch (const GeneralNfcDeviceCommunicationException& e) {
    EXPECT_EQ(*e.message(), "1 does not have a next sector");
  }
}

// A code without a text of its own keeps its number in the message, as 5 does.
TEST(NxpPrimitives, NakCodesHaveTheirTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "Invalid argument (i.e. invalid page address or wrong password)"},
      {1, "Parity or CRC error"},
      {3, "Arbiter locked to I\u00B2C"},
      {4, "Number of negative PWD_AUTH command limit reached"},
      {7, "EEPROM write error"},
      {10, "Unexpected ACK (no data returned)"},
      {5, "Unknown error 5"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(nxpErrorMessage(code), text);
}

TEST(NxpPrimitives, SessionRegistersTellWhoseTurnTheSramIs) {
  // Only the first and the seventh byte vary. A step that does not match yields nullopt, while
  // retryWriteOrRead takes whichever of the two turns the registers show.
  auto registers = [](uint8_t nc, uint8_t ns) { return Bytes{nc, 0, 1, 0, 0, 0, ns, 0}; };
  EXPECT_EQ(matchSessionRegisters(SRamIoStep::write, registers(0x41, 0x20)), SRamIoStep::write);
  EXPECT_EQ(matchSessionRegisters(SRamIoStep::write, registers(0x40, 0x28)), std::nullopt);
  EXPECT_EQ(matchSessionRegisters(SRamIoStep::read, registers(0x40, 0x28)), SRamIoStep::read);
  EXPECT_EQ(matchSessionRegisters(SRamIoStep::retryWriteOrRead, registers(0x40, 0x28)), SRamIoStep::read);
  EXPECT_EQ(matchSessionRegisters(SRamIoStep::retryWriteOrRead, registers(0x41, 0x20)), SRamIoStep::write);
  EXPECT_EQ(matchSessionRegisters(SRamIoStep::read, registers(0x40, 0x20)), std::nullopt);  // busy device
  EXPECT_EQ(matchSessionRegisters(SRamIoStep::read, registers(0x00, 0x08)), std::nullopt);  // tunnel off
}

// The SRAM window from the frame start: a 5-byte frame, extra entries, CRC over them at the end.
Bytes windowWith(const Bytes& extra, size_t window = 32) {
  Bytes bytes{0x05, 0x03, 0x1D, 0x00, 0x00};
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  bytes.resize(window, 0);
  // The CRC covers what lies between the frame and the CRC itself, zero padding included: 32 - 5 -
  // 2 = 25 bytes here. It is stored high byte first.
  const Bytes area(bytes.begin() + 5, bytes.end() - 2);
  const uint16_t crc = Checksum::crc16(area);
  bytes[window - 2] = static_cast<uint8_t>(crc >> 8);
  bytes[window - 1] = static_cast<uint8_t>(crc);
  return bytes;
}

TEST(NxpPrimitives, DatapoolsSentAlongAreServedFromTheCache) {
  NxpDatapoolCache cache;
  // The length byte counts itself and the two id bytes: 0x07 is 1 + 2 + 4 data bytes.
  cache.tryCaching(windowWith({0x07, 0xC3, 0x56, 0xAA, 0xBB, 0xCC, 0xDD, 0x00}));
  EXPECT_EQ(cache.getData(0xC356), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));

  cache.tryCaching(windowWith({0x0D, 0xC3, 0x57, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Ten data bytes do not fit one answer: the first four come with the number still to fetch, 6,
  // and block 1 delivers those.
  EXPECT_EQ(cache.getData(0xC357), (Bytes{0, 1, 2, 3, 6}));
  auto first = cache.getNextBlock(1);
  ASSERT_TRUE(first.isSuccess());
  EXPECT_EQ(*first.successResponse(), (Bytes{4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(cache.getNextBlock(2).errorResponse(), NxpDatapoolCacheError::illegalBlockNumber);

  // getNextBlock continues the pool getData was last asked for, so after this miss even block 1
  // has no pool to continue.
  EXPECT_EQ(cache.getData(0x1234), std::nullopt);
  EXPECT_EQ(cache.getNextBlock(1).errorResponse(), NxpDatapoolCacheError::illegalPoolId);

  // A wrong CRC caches nothing.
  auto broken = windowWith({0x07, 0x00, 0x01, 1, 2, 3, 4});
  // One bit of the stored CRC changes and the entry stays well formed, so the CRC alone can be the
  // reason to refuse it.
  broken.back() ^= 1;
  cache.tryCaching(broken);
  EXPECT_EQ(cache.getData(0x0001), std::nullopt);
  cache.clear();
  EXPECT_EQ(cache.getData(0xC356), std::nullopt);
}

}  // namespace
}  // namespace halvex::nfc
