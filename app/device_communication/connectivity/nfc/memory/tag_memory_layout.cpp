/*
 * Decodes the raw memory of NXP, AMS and Panasonic tags and prepares changed blocks for writing.
 * For NXP, TlvAreaReader walks the leading TLVs, HalvexNfcHeader derives the header version and
 * block starts from them, and each block is then bounded, checked against its CRC and cut down to
 * its export. The way back is buildBlockImage, which puts an export into a full block with a fresh
 * CRC, followed by changedPages, which picks the parts to write. For AMS and Panasonic it only
 * checks CRCs and extracts versions and lengths.
 */
#include "device_communication/connectivity/nfc/memory/tag_memory_layout.h"

#include <algorithm>
#include <array>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/device/image/checksum.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {

logging::LoggerPtr logger() { return logging::LoggerFactoryInstance::getLoggerByName("HalvexNfcTagMemory"); }

// Digits are put in front from the lowest up, and the do loop makes 0 come out as "0" rather than
// empty: 0x1F gives "1f". Expects a value that is not negative.
std::string lowerHex(int v) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v > 0);
  return out;
}

std::string upperHexList(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "[";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ", ";
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out + "]";
}

// The bytes 01 02 03 give 0x010203. at() throws std::out_of_range when the input is too short, and
// more than 8 bytes would push the first ones out of the result.
uint64_t bigEndian(const Bytes& bytes, size_t from, size_t count) {
  uint64_t v = 0;
  for (size_t i = 0; i < count; ++i) v = (v << 8) | bytes.at(from + i);
  return v;
}

// Rows are filled by position, so their order must follow the fields of DeviceHeaderVersion. Only
// version 7 has its boolean features switched on.
constexpr std::array<DeviceHeaderVersion, 4> kHeaderVersions{{
    {4, 4, 1, false, 0, 0x00, false, false},
    {5, 8, 4, false, 0, 0x00, false, false},
    {6, 8, 4, false, 0, 0x00, false, false},
    {7, 8, 4, true, 3, 0x01, true, true},
}};

}  // namespace

const Sector& sectorNumbered(int number, const std::string& where) {
  if (number == 0) return kSector0;
  if (number == 1) return kSector1;
  throw ArgumentError("Illegal sector number in " + where + ": " + std::to_string(number));
}

// Treats the user memory of both sectors as one run: the first user byte of sector 1 comes right
// after the last one of sector 0. A page in front of the sector's first user byte can give a
// negative offset, which the range checks of the parser reject.
int SectorAndPage::userMemoryOffset() const {
  const Sector& own = sectorNumbered(sector, "SectorAndPage");
  const int lowerSectors = sector == 1 ? kSector0.userBytes : 0;
  return page * 4 + lowerSectors - own.firstUserByte;
}

// Version 0 is kept apart from unknown versions because the user can act on it by connecting
// power. The returned reference points into the static table and stays valid.
const DeviceHeaderVersion& DeviceHeaderVersion::forVersion(int version) {
  if (version == 0) {
    logger()->error("Device has uninitialized EEPROM.");
    throw EepromUninitializedException("Device has uninitialized EEPROM. Connect device to power.");
  }
  for (const auto& row : kHeaderVersions)
    if (row.version == version) return row;
  throw InvalidNdefStructureException("Unsupported device header version " + std::to_string(version));
}

// Decides whether an export begins at the block header (version 4) or after it (5, 6 and 7).
// exportOf, buildBlockImage and changedPages all depend on this choice and must treat it alike.
EepromAddressingMode addressingModeForDeviceHeaderVersion(int version) {
  if (version == 1) return EepromAddressingMode::relativeToEepromStart;
  if (version == 4) return EepromAddressingMode::relativeToBlockHeaderStart;
  return EepromAddressingMode::relativeToBlockDataStart;
}

// Each TLV takes two reads from the same offset: first 2 bytes for type and length, then the whole
// TLV including those 2 bytes. For 03 05 that is a read of 2, then of 7, after which the offset
// moves on by 7.
std::optional<TlvAreaReader::Read> TlvAreaReader::nextRead() const {
  if (header_.complete()) return std::nullopt;
  return Read{offset_, pendingLength_.value_or(2)};
}

// Expects the bytes of the latest nextRead: pendingLength_ alone decides whether they are taken as
// type and length or as a whole TLV.
void TlvAreaReader::supply(const Bytes& bytes) {
  if (!pendingLength_) {
    if (bytes.size() < 2) throw GeneralNfcDeviceCommunicationException("TLV area ends early");
    const int type = bytes[0];
    if (type == 0xFE) {
      // Two bytes were read but the terminator is one byte long, so only that one is kept. The
      // size of rawData is therefore the position right after the terminator, where the header
      // suffix begins.
      header_.rawData.push_back(0xFE);
      if (auto maker = header_.tlvs.find(0xFD); maker != header_.tlvs.end()) {
        const Bytes& tlv = maker->second;
        if (tlv.size() < 4) throw GeneralNfcDeviceCommunicationException("Maker TLV is too short: " + upperHexList(tlv));
        // One version byte and whole address pairs: an even value length cannot be split.
        if ((tlv.size() - 2) % 2 != 1)
          throw GeneralNfcDeviceCommunicationException("Maker TLV holds no whole address pairs: " + upperHexList(tlv));
        // The checks above leave at least one pair. FD 05 07 00 04 01 10 gives header version 7
        // and the address pairs 00 04 and 01 10.
        HalvexTlv halvex{tlv[2], {}};
        for (size_t i = 3; i + 1 < tlv.size(); i += 2) halvex.blocks.push_back({tlv[i], tlv[i + 1]});
        header_.halvexTlv = std::move(halvex);
      }
      return;
    }
    if (type == 0x00) {
      logger()->error("Device has uninitialized EEPROM. Unsupported TLV type 0x{Type}", {"0"});
      throw InvalidNdefStructureException("NDEF Structure is invalid.");
    }
    if (type != 0x01 && type != 0x03 && type != 0xFD)
      throw GeneralNfcDeviceCommunicationException("Unsupported TLV type 0x" + lowerHex(type));
    // The length byte counts the value only; 2 is added for the type and length bytes, which are
    // read again with it.
    pendingLength_ = bytes[1] + 2;
    return;
  }
  if (bytes.size() < static_cast<size_t>(*pendingLength_)) throw GeneralNfcDeviceCommunicationException("TLV area ends early");
  Bytes tlv(bytes.begin(), bytes.begin() + *pendingLength_);
  header_.rawData.insert(header_.rawData.end(), tlv.begin(), tlv.end());
  // A second TLV of the same type replaces the first in the map, while rawData keeps both, so
  // positions computed from its size stay right.
  header_.tlvs[tlv[0]] = std::move(tlv);
  offset_ += *pendingLength_;
  pendingLength_.reset();
}

// Rounds the header up to a multiple of 4 bytes, with at least 4 bytes after the TLVs, or 6
// without a maker TLV. For 11 TLV bytes the header ends at 16 with a maker TLV, a suffix of 5, and
// at 20 without one, a suffix of 9.
int HalvexNfcHeader::getHeaderSuffixLength(const TlvHeader& tlvHeader) {
  const int t = static_cast<int>(tlvHeader.rawData.size());
  const int k = tlvHeader.halvexTlv ? 0 : 2;
  return (t + k + 4 + 3) / 4 * 4 - t;
}

// The maker TLV takes precedence for the version; without it the version is the second suffix
// byte. The suffix counts towards headerLength in both cases.
HalvexNfcHeader HalvexNfcHeader::fromBytes(const TlvHeader& tlvHeader, const Bytes& suffix) {
  int version = 0;
  if (tlvHeader.halvexTlv) {
    version = tlvHeader.halvexTlv->headerVersion;
  } else {
    if (suffix.size() < 2) throw GeneralNfcDeviceCommunicationException("Header suffix is too short");
    version = suffix[1];
  }
  const auto& row = DeviceHeaderVersion::forVersion(version);
  return HalvexNfcHeader{tlvHeader, row, static_cast<int>(tlvHeader.rawData.size() + suffix.size())};
}

// Without a maker TLV there is one block, directly after the header. Versions without multi-block
// support use the first address pair and ignore further ones.
std::vector<int> HalvexNfcHeader::blockStartOffsets() const {
  if (!tlvHeader.halvexTlv) return {headerLength};
  std::vector<int> offsets;
  const auto& pairs = tlvHeader.halvexTlv->blocks;
  const size_t count = deviceHeaderVersion.hasMultiBlockSupport ? pairs.size() : std::min<size_t>(1, pairs.size());
  for (size_t i = 0; i < count; ++i) offsets.push_back(pairs[i].userMemoryOffset());
  return offsets;
}

std::optional<HalvexDataBlockHeader> HalvexDataBlockHeader::create(const HalvexNfcHeader& header, int startOffset,
                                                                   const Bytes& bytes) {
  const auto& v = header.deviceHeaderVersion;
  if (bytes.size() < static_cast<size_t>(v.blockHeaderSize))
    throw GeneralNfcDeviceCommunicationException("Block header is too short");
  Bytes headerBytes(bytes.begin(), bytes.begin() + v.blockHeaderSize);
  const uint32_t ddv = static_cast<uint32_t>(bigEndian(headerBytes, 0, 3));
  // A data version of zero marks an empty block. It is reported as no block, not as an error, and
  // the parser leaves it out.
  if (ddv == 0) return std::nullopt;
  // The length field is the last part of the block header and counts 4-byte units after the
  // header. In version 5 a field of 16 gives 16 * 4 + 8 = 72 bytes, in version 4 it gives 68. The
  // sum is kept in 64 bits, so a huge field cannot wrap round and pass the range check below.
  const uint64_t lengthField = bigEndian(headerBytes, static_cast<size_t>(v.blockHeaderSize - v.lengthFieldSize),
                                         static_cast<size_t>(v.lengthFieldSize));
  // A CRC is assumed unless the version has block flags and the no-CRC bits are set in them.
  const bool hasCrc = !(v.hasBlockFlags && (headerBytes[static_cast<size_t>(v.blockFlagsIndex)] & v.noCrcFlagMask) == v.noCrcFlagMask);
  const uint64_t length = lengthField * 4 + static_cast<uint64_t>(v.blockHeaderSize);
  // A block must hold its header and CRC and stay inside user memory.
  if (startOffset < 0 || length < static_cast<uint64_t>(v.blockHeaderSize + (hasCrc ? 4 : 0)) ||
      static_cast<uint64_t>(startOffset) + length > static_cast<uint64_t>(kUserMemorySize))
    throw GeneralNfcDeviceCommunicationException("Data block at offset " + std::to_string(startOffset) + " with length " +
                                                 std::to_string(length) + " does not fit the user memory");
  return HalvexDataBlockHeader{startOffset, static_cast<int>(length), DeviceVersion(static_cast<uint8_t>(v.version), ddv),
                               std::move(headerBytes), hasCrc, v};
}

HalvexDataBlock::HalvexDataBlock(const HalvexDataBlockHeader& header)
    : startOffset_(header.startOffset),
      length_(header.blockLength),
      hasCrc_(header.hasCrc),
      writeInProgress_(header.hasCrc && header.headerVersion.supportsWriteInProgressCrc),
      headerBytes_(header.headerBytes),
      mode_(addressingModeForDeviceHeaderVersion(header.headerVersion.version)) {}

// The CRC sits in the last 4 bytes and covers everything before it, header included. A block
// without a CRC passes unchecked.
void HalvexDataBlock::verify(const Bytes& blockBytes) const {
  if (!hasCrc_) return;
  const size_t end = static_cast<size_t>(length_ - 4);
  Checksum::checkCrc32WithException(blockBytes, 0, end, end);
}

// blockBytes must hold the whole block even when there is no CRC, because the position is computed
// before hasCrc_ is looked at.
bool HalvexDataBlock::storedCrcIsMarker(const Bytes& blockBytes) const {
  const auto at = blockBytes.begin() + (length_ - 4);
  return hasCrc_ && std::equal(kWriteInProgressMarker.begin(), kWriteInProgressMarker.end(), at);
}

// The CRC is never part of the export. A version 5 block of 72 bytes with a CRC exports bytes 8 to
// 67, a version 4 block of 68 bytes exports bytes 0 to 63.
Bytes HalvexDataBlock::exportOf(const Bytes& blockBytes) const {
  const auto from = mode_ == EepromAddressingMode::relativeToBlockHeaderStart ? 0 : blockHeaderSize();
  const auto to = hasCrc_ ? length_ - 4 : length_;
  return Bytes(blockBytes.begin() + from, blockBytes.begin() + to);
}

// Starts from the header as it was read and fills the rest with zeros, so a short export leaves
// zeros behind it. A long one is cut off before it reaches the CRC. When addressing starts at the
// block header, the export overwrites the header bytes as well.
Bytes HalvexDataBlock::buildBlockImage(const Bytes& updatedExport) const {
  Bytes image = headerBytes_;
  image.resize(static_cast<size_t>(length_), 0);
  const size_t at = mode_ == EepromAddressingMode::relativeToBlockHeaderStart ? 0 : headerBytes_.size();
  const size_t room = hasCrc_ ? static_cast<size_t>(length_ - 4) : static_cast<size_t>(length_);
  for (size_t i = 0; i < updatedExport.size() && at + i < room; ++i) image[at + i] = updatedExport[i];
  if (hasCrc_) {
    const size_t end = static_cast<size_t>(length_ - 4);
    Checksum::addCrc32(image, 0, end, end);
    // A real CRC equal to the marker would make a finished block look like an interrupted write.
    // Raising the last byte before the CRC by one, where 255 becomes 0, gives a different CRC.
    if (writeInProgress_ && std::equal(kWriteInProgressMarker.begin(), kWriteInProgressMarker.end(), image.begin() + length_ - 4)) {
      logger()->debug("Incrementing CRC toggle byte because CRC is  {Marker}", {upperHexList(kWriteInProgressMarker)});
      image[end - 1] = static_cast<uint8_t>(image[end - 1] + 1);
      Checksum::addCrc32(image, 0, end, end);
    }
  }
  return image;
}

// The block header is neither compared nor written. The previous export ends before the CRC, so
// the CRC chunk has no counterpart and is always written, as the last one. For a 72-byte version 5
// block, 60 bytes are compared and the chunk at 60 is added in any case.
std::vector<PageWrite> HalvexDataBlock::changedPages(const Bytes& previousExport, const Bytes& newBlockImage) const {
  const Bytes image(newBlockImage.begin() + blockHeaderSize(), newBlockImage.end());
  Bytes previous = previousExport;
  if (mode_ == EepromAddressingMode::relativeToBlockHeaderStart)
    previous.erase(previous.begin(), previous.begin() + std::min<size_t>(previous.size(), headerBytes_.size()));
  std::vector<PageWrite> writes;
  for (size_t i = 0; i < image.size(); i += 4) {
    const size_t end = std::min(i + 4, image.size());
    const Bytes chunk(image.begin() + static_cast<std::ptrdiff_t>(i), image.begin() + static_cast<std::ptrdiff_t>(end));
    const bool same = end <= previous.size() &&
                      std::equal(chunk.begin(), chunk.end(), previous.begin() + static_cast<std::ptrdiff_t>(i));
    // The offset is relative to user memory: a block at 16 with an 8-byte header and a change at
    // data byte 8 gives 32.
    if (!same) writes.push_back({startOffset_ + blockHeaderSize() + static_cast<int>(i), chunk});
  }
  return writes;
}

NxpImage parseNxpUserMemoryBytes(const Bytes& userMemory);

// Callers only have to handle device communication exceptions: those pass unchanged, and other
// standard exceptions are converted.
NxpImage parseNxpUserMemory(const Bytes& userMemory) {
  try {
    return parseNxpUserMemoryBytes(userMemory);
  } catch (const DeviceCommunicationException&) {
    throw;
  } catch (const std::exception& e) {
    // Malformed header data (a block address in a sector the chip does not have, ...).
    throw UnsupportedNfcTagTypeException(std::string(e.what()), std::current_exception());
  }
}

NxpImage parseNxpUserMemoryBytes(const Bytes& userMemory) {
  // Every access to the dump goes through this check, so a truncated dump or a wrong address ends
  // in an exception instead of a read out of bounds.
  auto read = [&](int offset, int count) {
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > userMemory.size())
      throw GeneralNfcDeviceCommunicationException("Read beyond the user memory at " + std::to_string(offset));
    return Bytes(userMemory.begin() + offset, userMemory.begin() + offset + count);
  };
  TlvAreaReader tlv;
  while (auto next = tlv.nextRead()) tlv.supply(read(next->offset, next->count));
  const int t = static_cast<int>(tlv.header().rawData.size());
  const auto header = HalvexNfcHeader::fromBytes(tlv.header(), read(t, HalvexNfcHeader::getHeaderSuffixLength(tlv.header())));
  NxpImage image{header, {}, {}};
  for (int start : header.blockStartOffsets())
    if (auto block = HalvexDataBlockHeader::create(header, start, read(start, header.deviceHeaderVersion.blockHeaderSize)))
      image.blocks.push_back(*block);
  // A failed CRC is only noted, so the remaining blocks are still checked before the exception is
  // thrown. An image that is returned therefore has one export for each block, at the same index.
  bool crcFailed = false;
  for (const auto& blockHeader : image.blocks) {
    HalvexDataBlock block(blockHeader);
    const Bytes bytes = read(block.startOffset(), block.length());
    try {
      block.verify(bytes);
      image.exports.push_back(block.exportOf(bytes));
    } catch (const InvalidCrcException&) {
      crcFailed = true;
    }
  }
  if (crcFailed) throw InvalidCrcException();
  return image;
}

namespace NdefUtil {

uint32_t calculateDataVersion(uint8_t a, uint8_t b, uint8_t c) {
  return (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) << 8) | c;
}

// Padding that makes the position plus 6 a multiple of 4: positions 0, 1, 2 and 3 need 2, 1, 0 and
// 3 bytes.
int calculateNumberOfReservedBytes(int positionAfterTerminator) { return (4 - ((positionAfterTerminator + 6) % 4)) % 4; }

// The 6 covers the 2 bytes after the terminator and the 4-byte CRC. Block 5 with position 2 gives
// 20 + 2 + 6 + 0 = 28.
int calculateDdvHeaderAbsoluteByteAddress(const NdefHeader& header) {
  return 4 * header.blockAfterTerminator + header.positionAfterTerminator + 6 +
         calculateNumberOfReservedBytes(header.positionAfterTerminator);
}

std::optional<NdefHeader> ndefHeaderOf(const Bytes& bytesFromBlock3) {
  const auto terminator = std::find(bytesFromBlock3.begin(), bytesFromBlock3.end(), 0xFE);
  if (terminator == bytesFromBlock3.end()) return std::nullopt;
  // Block and position describe the byte after the terminator. With the terminator at index 9,
  // after is 10, which is two blocks past the first one, at position 2.
  const int after = static_cast<int>(terminator - bytesFromBlock3.begin()) + 1;
  return NdefHeader{bytesFromBlock3, kAmsFirstNdefBlock + after / 4, after % 4};
}

}  // namespace NdefUtil

AmsDeviceVersion amsDeviceVersionOf(const NdefHeader& header) {
  // Turns block and position back into an index into the bytes, 2 * 4 + 2 = 10 in the same
  // example. The header version is then at 11, the CRC at 12 and the data version at 16.
  const int index = (header.blockAfterTerminator - kAmsFirstNdefBlock) * 4 + header.positionAfterTerminator;
  const int reserved = NdefUtil::calculateNumberOfReservedBytes(header.positionAfterTerminator);
  const size_t crcAt = static_cast<size_t>(index + 2 + reserved);
  if (crcAt + 4 > header.bytes.size()) throw GeneralNfcDeviceCommunicationException("NDEF header was not read whole");
  Checksum::checkCrc32WithException(header.bytes, 0, crcAt, crcAt);
  const int address = NdefUtil::calculateDdvHeaderAbsoluteByteAddress(header);
  if (address % 4 != 0) {
    logger()->error("DDV header address not aligned to block size: {Address}", {std::to_string(address)});
    throw GeneralNfcDeviceCommunicationException("DDV header address not aligned to block size");
  }
  // The address counts from the start of tag memory, but the bytes begin at block
  // kAmsFirstNdefBlock, so that part is subtracted.
  const size_t ddvAt = static_cast<size_t>(address - 4 * kAmsFirstNdefBlock);
  if (ddvAt + 4 > header.bytes.size()) throw GeneralNfcDeviceCommunicationException("DDV block header was not read");
  const auto& b = header.bytes;
  const uint8_t headerVersion = b[static_cast<size_t>(index + 1)];
  // The fourth byte counts 4-byte units without the 4-byte block header, so 16 gives a length of
  // 68.
  return AmsDeviceVersion{DeviceVersion(headerVersion, NdefUtil::calculateDataVersion(b[ddvAt], b[ddvAt + 1], b[ddvAt + 2])),
                          address, b[ddvAt + 3] * 4 + 4};
}

// Here the CRC comes first, in bytes 0 to 3, and covers the rest. The size is checked before it
// because the CRC range is taken from the image size.
void verifyPanasonicImage(const Bytes& image) {
  if (image.size() != static_cast<size_t>(kPanasonicImageLength))
    throw GeneralNfcDeviceCommunicationException("Image of " + std::to_string(image.size()) + " bytes instead of " +
                                                 std::to_string(kPanasonicImageLength));
  Checksum::checkCrc32WithException(image, 4, image.size(), 0);
}

// The first byte is not used. 00 05 01 02 gives header version 5 and data version 0x0102.
DeviceVersion panasonicDeviceVersionOf(const Bytes& fourBytes) {
  if (fourBytes.size() < 4) throw GeneralNfcDeviceCommunicationException("Device version answer is too short");
  return DeviceVersion(fourBytes[1], static_cast<uint32_t>((fourBytes[2] << 8) | fourBytes[3]));
}

}  // namespace halvex::nfc
