#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/device/device_version.h"

// How devices keep their configuration image in tag memory, as pure functions on bytes. The chip
// drivers move the bytes; everything here only reads and builds them. Integers are big-endian.
namespace halvex::nfc {

using Bytes = std::vector<uint8_t>;

// ---- NXP: user memory in two sectors of 4-byte pages --------------------------------------

struct Sector {
  int number;
  int firstUserByte;  // inside the sector
  int userBytes;
};
inline constexpr Sector kSector0{0, 16, 888};
inline constexpr Sector kSector1{1, 0, 1024};
inline constexpr int kUserMemorySize = kSector0.userBytes + kSector1.userBytes;
// ArgumentError "Illegal sector number in <where>" above 1.
const Sector& sectorNumbered(int number, const std::string& where);

// The start of a data block named by the maker TLV.
struct SectorAndPage {
  uint8_t sector = 0;
  uint8_t page = 0;
  int userMemoryOffset() const;
  bool operator==(const SectorAndPage&) const = default;
};

// The supported device header versions and how their block headers look.
struct DeviceHeaderVersion {
  int version;
  int blockHeaderSize;
  int lengthFieldSize;  // at the end of the block header
  bool hasBlockFlags;
  int blockFlagsIndex;
  uint8_t noCrcFlagMask;
  bool hasMultiBlockSupport;
  bool supportsWriteInProgressCrc;
  // Version 0: EepromUninitializedException; a version not in the table: InvalidNdefStructureException.
  static const DeviceHeaderVersion& forVersion(int version);
};

enum class EepromAddressingMode { relativeToEepromStart, relativeToBlockHeaderStart, relativeToBlockDataStart };
EepromAddressingMode addressingModeForDeviceHeaderVersion(int version);

struct HalvexTlv {
  int headerVersion = 0;
  std::vector<SectorAndPage> blocks;
};

struct TlvHeader {
  std::map<int, Bytes> tlvs;  // type -> type, length and value; a later one replaces an earlier one
  Bytes rawData;              // every TLV byte read, ending with 0xFE once complete
  std::optional<HalvexTlv> halvexTlv;
  bool complete() const { return !rawData.empty() && rawData.back() == 0xFE; }
};

// Reads the TLV area from user memory offset 0 in steps: ask nextRead(), supply its bytes.
class TlvAreaReader {
public:
  struct Read {
    int offset;
    int count;
  };
  std::optional<Read> nextRead() const;
  // Throws for uninitialised memory (InvalidNdefStructureException), an unknown TLV type or a
  // malformed maker TLV (GeneralNfcDeviceCommunicationException).
  void supply(const Bytes& bytes);
  const TlvHeader& header() const { return header_; }

private:
  TlvHeader header_;
  int offset_ = 0;
  std::optional<int> pendingLength_;  // a TLV's length + 2 once its first two bytes are known
};

struct HalvexNfcHeader {
  TlvHeader tlvHeader;
  DeviceHeaderVersion deviceHeaderVersion;
  int headerLength = 0;
  // The length of the suffix after the 0xFE byte, so that the header ends on a page boundary.
  static int getHeaderSuffixLength(const TlvHeader& tlvHeader);
  static HalvexNfcHeader fromBytes(const TlvHeader& tlvHeader, const Bytes& suffix);
  // User memory offsets of the block headers to read, in order.
  std::vector<int> blockStartOffsets() const;
};

struct HalvexDataBlockHeader {
  int startOffset = 0;
  int blockLength = 0;  // header, data and CRC
  DeviceVersion deviceVersion{0, 0};
  Bytes headerBytes;
  bool hasCrc = true;
  DeviceHeaderVersion headerVersion;
  // None for a block whose DDV is 0 (undefined).
  static std::optional<HalvexDataBlockHeader> create(const HalvexNfcHeader& header, int startOffset, const Bytes& bytes);
};

// One page to write: its user memory offset and its 4 bytes.
struct PageWrite {
  int offset;
  Bytes bytes;
  bool operator==(const PageWrite&) const = default;
};

inline const Bytes kWriteInProgressMarker{0xFF, 0xFF, 0xFF, 0xFF};

// A data block of the tag: verifying, exporting and rebuilding its bytes.
class HalvexDataBlock {
public:
  explicit HalvexDataBlock(const HalvexDataBlockHeader& header);

  int startOffset() const { return startOffset_; }
  int length() const { return length_; }
  bool hasCrc() const { return hasCrc_; }
  bool writeInProgress() const { return writeInProgress_; }
  EepromAddressingMode addressingMode() const { return mode_; }
  int markerOffset() const { return startOffset_ + length_ - 4; }
  int blockHeaderSize() const { return static_cast<int>(headerBytes_.size()); }

  // The CRC check of a whole block as read: InvalidCrcException on mismatch.
  void verify(const Bytes& blockBytes) const;
  bool storedCrcIsMarker(const Bytes& blockBytes) const;
  // What the application sees of the block: without CRC, and without the block header unless
  // addressed relative to it.
  Bytes exportOf(const Bytes& blockBytes) const;
  // The whole new block for an updated export, with its CRC (never the marker: the toggle byte is
  // moved on when the CRC would be FF FF FF FF).
  Bytes buildBlockImage(const Bytes& updatedExport) const;
  // The pages of a new block image that differ from the previous export, in ascending order; the
  // previous export holds no CRC, so the CRC page is always among them, last.
  std::vector<PageWrite> changedPages(const Bytes& previousExport, const Bytes& newBlockImage) const;

private:
  int startOffset_;
  int length_;
  bool hasCrc_;
  bool writeInProgress_;
  Bytes headerBytes_;
  EepromAddressingMode mode_;
};

// The data blocks of a whole user memory image: the same steps the NXP driver takes over the air.
struct NxpImage {
  HalvexNfcHeader header;
  std::vector<HalvexDataBlockHeader> blocks;
  std::vector<Bytes> exports;
};
// Throws what the driver would: malformed header data (UnsupportedNfcTagTypeException),
// uninitialised memory, CRC failures; only device-communication exceptions.
NxpImage parseNxpUserMemory(const Bytes& userMemory);

// ---- AMS: 4-byte blocks, an NDEF area from block 3, then the data-version block ------------

inline constexpr int kAmsFirstNdefBlock = 3;
struct NdefHeader {
  Bytes bytes;                 // read from block 3 on
  int blockAfterTerminator = 0;     // block of the byte after the first 0xFE
  int positionAfterTerminator = 0;  // its position inside that block
};
namespace NdefUtil {
uint32_t calculateDataVersion(uint8_t a, uint8_t b, uint8_t c);
int calculateNumberOfReservedBytes(int positionAfterTerminator);
int calculateDdvHeaderAbsoluteByteAddress(const NdefHeader& header);
// The header for bytes read from block 3 on; none while they hold no 0xFE.
std::optional<NdefHeader> ndefHeaderOf(const Bytes& bytesFromBlock3);
}  // namespace NdefUtil

struct AmsDeviceVersion {
  DeviceVersion deviceVersion;
  int ddvBlockAddress;  // absolute byte address
  int ddvBlockLength;   // header, data and CRC
};
// From the NDEF scan: checks the CRC of the protocol and version bytes and finds the DDV block
// (InvalidCrcException; GeneralNfcDeviceCommunicationException when it is not block aligned or
// was not read).
AmsDeviceVersion amsDeviceVersionOf(const NdefHeader& header);

// ---- Panasonic: one 119-byte image at EEPROM address 52 ----------------------------------

inline constexpr int kPanasonicImageAddress = 52;
inline constexpr int kPanasonicImageLength = 119;
// CRC-32 of bytes 4..118 against bytes 0..3.
void verifyPanasonicImage(const Bytes& image);
// [not interpreted][header version][DDV 16 bits]
DeviceVersion panasonicDeviceVersionOf(const Bytes& fourBytes);

}  // namespace halvex::nfc
