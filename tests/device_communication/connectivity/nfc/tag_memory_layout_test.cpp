/*
 * Checks how raw tag memory becomes a header, data blocks and pages to write back, using byte
 * arrays in place of a tag. The helpers form a chain: readTlv collects the TLV area, headerOf adds
 * the suffix behind it, and blockFrom opens one block with that header. The block tests then
 * export, rebuild and compare images under different header versions, and two further tests cover
 * the AMS and Panasonic layouts. Block offsets count from the start of user memory, while the AMS
 * address is absolute.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/nfc/memory/tag_memory_layout.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "shared/exceptions/state_error.h"

namespace halvex::nfc {
namespace {

using Bytes = std::vector<uint8_t>;

// The reader asks for one range at a time and ends the loop by returning nothing. Ranges are
// copied straight out of memory, so it must be long enough for what is asked; withPadding sees to
// that.
TlvHeader readTlv(const Bytes& memory) {
  TlvAreaReader reader;
  while (auto next = reader.nextRead()) reader.supply(Bytes(memory.begin() + next->offset, memory.begin() + next->offset + next->count));
  return reader.header();
}

// t is the length of the TLV area including its terminator, so the suffix starts at index t. For
// FE 00 07, t is 1 and s is 7: bytes 1 to 7 are the suffix and the header is 8 bytes long.
HalvexNfcHeader headerOf(const Bytes& memory) {
  const auto tlv = readTlv(memory);
  const auto t = tlv.rawData.size();
  const auto s = static_cast<size_t>(HalvexNfcHeader::getHeaderSuffixLength(tlv));
  return HalvexNfcHeader::fromBytes(tlv, Bytes(memory.begin() + t, memory.begin() + t + s));
}

Bytes withPadding(Bytes bytes) {
  bytes.resize(64, 0);
  return bytes;
}

TEST(TagMemoryLayout, HeaderLengthsAndBlockStartsFollowTheTlvArea) {
  // Without a maker TLV the block follows the header, 1 + 7 = 8. With one, the first value byte is
  // the version and the sector and page pairs after it give the starts: page 8 of sector 0 is (8 -
  // 4) * 4 = 16, page 2 of sector 1 is 888 + 2 * 4 = 896.
  const struct {
    const char* what;
    Bytes memory;
    int suffixLength;
    int headerVersion;
    std::vector<int> blockStarts;
  } cases[] = {
      {"only the terminator: version in suffix byte 1", withPadding({0xFE, 0x00, 0x07}), 7, 7, {8}},
      {"T = 10 with a maker TLV", withPadding({0x03, 0x02, 0xD1, 0x00, 0xFD, 0x03, 0x07, 0x00, 0x08, 0xFE}), 6, 7, {16}},
      {"maker TLV in sector 1", withPadding({0xFD, 0x03, 0x05, 0x01, 0x02, 0xFE}), 6, 5, {896}},
      {"three blocks under version 5: one block", withPadding({0xFD, 0x07, 0x05, 0x00, 0x08, 0x00, 0x10, 0x00, 0x20, 0xFE}), 6, 5, {16}},
      {"three blocks under version 7", withPadding({0xFD, 0x07, 0x07, 0x00, 0x08, 0x00, 0x10, 0x00, 0x20, 0xFE}), 6, 7, {16, 48, 112}},
      {"a later TLV of the same type replaces the earlier", withPadding({0xFD, 0x03, 0x04, 0x00, 0x09, 0xFD, 0x03, 0x06, 0x00, 0x08, 0xFE}), 5, 6, {16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto tlv = readTlv(c.memory);
    EXPECT_EQ(HalvexNfcHeader::getHeaderSuffixLength(tlv), c.suffixLength);
    const auto header = headerOf(c.memory);
    EXPECT_EQ(header.deviceHeaderVersion.version, c.headerVersion);
    // The suffix is more than padding: after T = 10 two bytes would already reach a multiple of 4,
    // yet it takes 6 and ends at 16.
    EXPECT_EQ(header.headerLength % 4, 0);
    EXPECT_EQ(header.blockStartOffsets(), c.blockStarts);
  }
}

TEST(TagMemoryLayout, MalformedHeadersFailWithTheirOwnExceptions) {
  enum Kind { uninitialised, invalidNdef, general };
  // An empty message means that just the exception type is compared. In those two rows the maker
  // TLV holds a lone version byte, or a version and half an address pair.
  const struct {
    const char* what;
    Bytes memory;
    Kind kind;
    std::string message;
  } cases[] = {
      {"header version 0", withPadding({0xFE, 0x00, 0x00}), uninitialised, "Device has uninitialized EEPROM. Connect device to power."},
      {"version not in the table", withPadding({0xFE, 0x00, 0x09}), invalidNdef, "Unsupported device header version 9"},
      {"uninitialised memory", withPadding({0x00, 0x00}), invalidNdef, "NDEF Structure is invalid."},
      {"unknown TLV type", withPadding({0x1C, 0x00, 0xFE}), general, "Unsupported TLV type 0x1c"},
      {"maker TLV shorter than 4 bytes", withPadding({0xFD, 0x01, 0x07, 0xFE}), general, ""},
      {"maker TLV without whole address pairs", withPadding({0xFD, 0x02, 0x07, 0x00, 0xFE}), general, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Catch clauses are tried from top to bottom, so the broad exception type stays last; kind
    // then tells whether the right one was hit.
    try {
      headerOf(c.memory);
      ADD_FAILURE() << "accepted";
    } catch (const EepromUninitializedException& e) {
      EXPECT_EQ(c.kind, uninitialised);
      EXPECT_EQ(*e.message(), c.message);
    } catch (const InvalidNdefStructureException& e) {
      EXPECT_EQ(c.kind, invalidNdef);
      EXPECT_EQ(*e.message(), c.message);
    } catch (const GeneralNfcDeviceCommunicationException& e) {
      EXPECT_EQ(c.kind, general);
      if (!c.message.empty()) {
        EXPECT_EQ(*e.message(), c.message);
      }
    }
  }
}

// The optional from create() is dereferenced, so start must point at a defined block. The block
// object gets the header bytes alone and does not see the data behind them.
HalvexDataBlock blockFrom(const Bytes& memory, int start) {
  const auto header = headerOf(memory);
  const auto size = header.deviceHeaderVersion.blockHeaderSize;
  return HalvexDataBlock(*HalvexDataBlockHeader::create(header, start, Bytes(memory.begin() + start, memory.begin() + start + size)));
}

TEST(TagMemoryLayout, Version4BlocksExportAndRebuildWithTheirHeader) {
  // Block at 8: [DDV 0A01FF][length 3 words] 8 data bytes, CRC-32 D24E4DB3.
  Bytes memory = withPadding({0xFE, 0x00, 0x04});
  // The length of 3 words covers data and CRC, 8 + 4 = 12 bytes. With the 4-byte header that makes
  // the 16 of length().
  const Bytes block{0x0A, 0x01, 0xFF, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 0xD2, 0x4E, 0x4D, 0xB3};
  std::copy(block.begin(), block.end(), memory.begin() + 8);
  const auto data = blockFrom(memory, 8);
  EXPECT_EQ(data.length(), 16);
  EXPECT_EQ(data.addressingMode(), EepromAddressingMode::relativeToBlockHeaderStart);
  EXPECT_FALSE(data.writeInProgress());
  EXPECT_NO_THROW(data.verify(block));
  const Bytes exported = data.exportOf(block);
  EXPECT_EQ(exported, (Bytes{0x0A, 0x01, 0xFF, 0x03, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(data.buildBlockImage(exported), block);

  // One changed byte: its page and the CRC page, at offsets after the block header.
  Bytes updated = exported;
  // Index 9 is 4 header bytes plus data index 5, so the 6 becomes 0x60. Its page lies at 8 + 8 =
  // 16 and the CRC at 8 + 12 = 20; the page at 12 is unchanged and is left out.
  updated[9] = 0x60;
  const auto image = data.buildBlockImage(updated);
  const auto pages = data.changedPages(exported, image);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], (PageWrite{16, {5, 0x60, 7, 8}}));
  EXPECT_EQ(pages[1].offset, 20);

  Bytes corrupted = block;
  // A data byte is flipped and the stored CRC left alone, so the message must show the stored
  // value as Actual. The calculated one is not pinned.
  corrupted[5] ^= 0xFF;
  try {
    data.verify(corrupted);
    ADD_FAILURE();
  } catch (const InvalidCrcException& e) {
    EXPECT_EQ(e.message()->rfind("Invalid CRC32. Expected=0x", 0), 0u);
    EXPECT_NE(e.message()->find(", Actual=0xd24e4db3"), std::string::npos);
  }
}

TEST(TagMemoryLayout, Version7BlocksKeepTheMarkerOutOfTheirCrc) {
  // 8-byte header, 8 data bytes whose CRC-32 over header and data is FF FF FF FF.
  Bytes memory = withPadding({0xFD, 0x03, 0x07, 0x00, 0x06, 0xFE});
  const Bytes header{0x0A, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x03};
  std::copy(header.begin(), header.end(), memory.begin() + 8);
  const auto data = blockFrom(memory, 8);
  // True while the memory behind the header is still zero, so this is answered from the header and
  // does not mean that a marker was found.
  EXPECT_TRUE(data.writeInProgress());
  // Block start 8, header 8 and data 8 make 24, so the marker occupies the place of the CRC.
  EXPECT_EQ(data.markerOffset(), 24);
  // A real CRC of FF FF FF FF could not be told from the marker, so buildBlockImage has to alter
  // the data: the last byte goes from 5F to 60.
  const Bytes forged{0x11, 0x22, 0x33, 0x44, 0x38, 0xE1, 0xC2, 0x5F};
  const auto image = data.buildBlockImage(forged);
  // The toggle byte before the CRC moved on once, and the CRC is the one of the toggled block.
  EXPECT_EQ(image, (Bytes{0x0A, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44, 0x38, 0xE1, 0xC2, 0x60, 0x49,
                          0x99, 0xD2, 0xC2}));
  EXPECT_TRUE(data.storedCrcIsMarker(Bytes{0x0A, 0x01, 0xFF, 0x00, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  // An unchanged export still rewrites the CRC page (after the marker).
  const auto exported = data.exportOf(image);
  // exported comes from image itself, so no data page differs. The CRC page must still go out, or
  // a marker written there would remain.
  const auto pages = data.changedPages(exported, image);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].offset, 24);
}

TEST(TagMemoryLayout, Version7BlockWithTheNoCrcFlagHasNoCrc) {
  Bytes memory = withPadding({0xFD, 0x03, 0x07, 0x00, 0x06, 0xFE});
  // Byte 3 is 1 here and 0 in the block with a CRC. The length of 2 words then covers the 8 data
  // bytes and nothing else.
  const Bytes block{0x0A, 0x01, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 9, 8, 7, 6, 5, 4, 3, 2};
  std::copy(block.begin(), block.end(), memory.begin() + 8);
  const auto data = blockFrom(memory, 8);
  EXPECT_FALSE(data.hasCrc());
  EXPECT_FALSE(data.writeInProgress());
  EXPECT_NO_THROW(data.verify(block));
  EXPECT_EQ(data.exportOf(block), (Bytes{9, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(data.buildBlockImage(data.exportOf(block)), block);
}

TEST(TagMemoryLayout, UndefinedAndOversizedBlocks) {
  Bytes memory = withPadding({0xFE, 0x00, 0x05});
  const auto header = headerOf(memory);
  // The first three bytes are zero, which makes the block undefined and the result empty in spite
  // of the length of 2. The next call has a nonzero version but a length of 0xFFFFFFFF words,
  // which throws instead.
  EXPECT_FALSE(HalvexDataBlockHeader::create(header, 8, Bytes{0, 0, 0, 0, 0, 0, 0, 2}).has_value());
  EXPECT_THROW(HalvexDataBlockHeader::create(header, 8, Bytes{0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}), GeneralNfcDeviceCommunicationException);
  // User memory starts at page 4 of sector 0, and sector 1 follows after 222 pages of 4 bytes, at
  // 888. Sector 2 is refused.
  EXPECT_THROW((SectorAndPage{2, 4}.userMemoryOffset()), ArgumentError);
  EXPECT_EQ((SectorAndPage{1, 0}.userMemoryOffset()), 888);
  EXPECT_EQ((SectorAndPage{0, 4}.userMemoryOffset()), 0);
}

TEST(TagMemoryLayout, AmsDataVersionBlockFollowsTheNdefArea) {
  // Terminator at the last byte of block 6: protocol byte in block 7, R = 2, CRC in block 8, DDV block at 9.
  Bytes bytes(16 * 3, 0);
  bytes[15] = 0xFE;
  bytes[16] = 0x02;  // protocol byte
  bytes[17] = 0x04;  // header version
  const auto header = *NdefUtil::ndefHeaderOf(bytes);
  EXPECT_EQ(header.blockAfterTerminator, 7);
  EXPECT_EQ(header.positionAfterTerminator, 0);
  EXPECT_EQ(NdefUtil::calculateNumberOfReservedBytes(0), 2);
  // Block 7 starts at byte 28. Protocol byte, version byte and 2 reserved bytes end at 32, and the
  // CRC takes 4 more, which gives 36.
  EXPECT_EQ(NdefUtil::calculateDdvHeaderAbsoluteByteAddress(header), 36);
  EXPECT_EQ(NdefUtil::calculateDataVersion(0x0A, 0x01, 0xFF), 0x0A01FFu);
  EXPECT_FALSE(NdefUtil::ndefHeaderOf(Bytes(16, 0x03)).has_value());
  // The CRC block was left at zero and does not match the header.
  EXPECT_THROW(amsDeviceVersionOf(header), InvalidCrcException);
}

TEST(TagMemoryLayout, PanasonicImageAndVersion) {
  EXPECT_EQ(panasonicDeviceVersionOf(Bytes{0x00, 0x05, 0x12, 0x34}), DeviceVersion(5, 0x1234));
  // 119 bytes get as far as the CRC, while 50 are refused with a different exception.
  EXPECT_THROW(verifyPanasonicImage(Bytes(119, 0)), InvalidCrcException);
  EXPECT_THROW(verifyPanasonicImage(Bytes(50, 0)), GeneralNfcDeviceCommunicationException);
}

}  // namespace
}  // namespace halvex::nfc
