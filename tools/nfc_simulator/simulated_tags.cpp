/*
 * Simulates three kinds of NFC tag at the level of raw command bytes. Each writeImage lays an
 * image with its CRC into the tag's memory, and transceive tells commands apart by length and
 * leading bytes, then reads or changes that memory. A powered device behind the tag runs its
 * request within the write that completes it. The NXP and AMS tags signal or show the answer only
 * after the device's latency, while the Panasonic tag offers it at once. Losing the field resets
 * the NXP and AMS exchange state but keeps the stored image.
 */
#include "nfc_simulator/simulated_tags.h"

#include <algorithm>

namespace nfcsim {
namespace {

constexpr int kSector0UserStart = 16;
constexpr int kSector0UserBytes = 888;
constexpr int kBlockOffset = 16;  // user memory offset of the image block

// Writes the lowest width bytes of value, highest first: 0x0A01FF with width 3 gives 0A 01 FF. The
// vector must already reach at + width, since nothing grows it here.
void putBigEndian(Bytes& bytes, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// Rounds up to whole 4-byte words, the unit of the length fields: 5 bytes become 8, while 0 and 8
// stay as they are.
Bytes padded(Bytes bytes) {
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  return bytes;
}

const Bytes kOk{0x90, 0x00};
const Bytes kNoResponse{0x50, 0x00};

}  // namespace

// ---- NXP ----------------------------------------------------------------------------------

NxpTag::NxpTag(std::string id) : SimulatedTag(std::move(id)) {
  const Bytes cc{0xE1, 0x10, 0x6D, 0x00};
  std::copy(cc.begin(), cc.end(), sectors_[0].begin() + 12);
}

// Joins both sectors into one run of user memory: offset 887 is byte 903 of sector 0, and 888 is
// byte 0 of sector 1. Offsets must stay within 0 to 1911, as nothing checks them.
uint8_t& NxpTag::userByte(int offset) {
  if (offset < kSector0UserBytes) return sectors_[0][static_cast<size_t>(kSector0UserStart + offset)];
  return sectors_[1][static_cast<size_t>(offset - kSector0UserBytes)];
}

void NxpTag::writeImage(const TagImage& image, uint8_t blockFlags) {
  const int headerSize = image.headerVersion == 4 ? 4 : 8;
  // With header version 4 the data starts with the application's own 4-byte block header, which is
  // dropped here because the header is built anew below.
  const Bytes payload = padded(image.headerVersion == 4 && image.data.size() >= 4 ? Bytes(image.data.begin() + 4, image.data.end()) : image.data);
  const bool hasCrc = !(image.headerVersion == 7 && (blockFlags & 0x01));
  Bytes block(static_cast<size_t>(headerSize), 0);
  putBigEndian(block, 0, image.dataVersion, 3);
  block.insert(block.end(), payload.begin(), payload.end());
  if (hasCrc) block.resize(block.size() + 4, 0);
  // Counts the words after the header, CRC included: version 4 with 52 data bytes has a 48-byte
  // payload and a 56-byte block, so the field holds 13.
  const uint64_t lengthField = (block.size() - static_cast<size_t>(headerSize)) / 4;
  if (headerSize == 4) {
    block[3] = static_cast<uint8_t>(lengthField);
  } else {
    block[3] = blockFlags;
    putBigEndian(block, 4, lengthField, 4);
  }
  // Comes last because the CRC also covers the header with its length field.
  if (hasCrc) putBigEndian(block, block.size() - 4, crc32(block, 0, block.size() - 4), 4);
  // Pages count from the start of the sector, not of user memory: (16 + 16) / 4 = 8.
  const uint8_t page = static_cast<uint8_t>((kBlockOffset + kSector0UserStart) / 4);
  const Bytes tlv{0x03, 0x00, 0xFD, 0x03, image.headerVersion, 0x00, page, 0xFE, 0, 0, 0, 0};
  for (size_t i = 0; i < tlv.size(); ++i) userByte(static_cast<int>(i)) = tlv[i];
  for (size_t i = 0; i < block.size(); ++i) userByte(kBlockOffset + static_cast<int>(i)) = block[i];
  blockStart_ = kBlockOffset;
  blockLength_ = static_cast<int>(block.size());
}

// Reads blockLength_ bytes as the last writeImage set it, not as the length field on the tag says,
// so an image must have been written first. Version 4 keeps its 4-byte header in the result, other
// versions lose their 8 bytes; the 56-byte block of version 4 yields 52 bytes.
Bytes NxpTag::exportedImage() const {
  auto* self = const_cast<NxpTag*>(this);
  const int headerVersion = self->userByte(4);
  const int headerSize = headerVersion == 4 ? 4 : 8;
  Bytes block;
  for (int i = 0; i < blockLength_; ++i) block.push_back(self->userByte(blockStart_ + i));
  const bool hasCrc = !(headerVersion == 7 && (block[3] & 0x01));
  const size_t from = headerVersion == 4 ? 0 : static_cast<size_t>(headerSize);
  return Bytes(block.begin() + static_cast<std::ptrdiff_t>(from), block.end() - (hasCrc ? 4 : 0));
}

void NxpTag::onFieldLost() {
  sram_state_ = Sram::idle;
  sector_ = 0;
  awaitingSectorPacket_ = false;
}

// Without a powered device all registers read zero. Otherwise byte 6 changes from 0x20 to 0x28
// once an answer is there and the latency has passed, which tells the reading side that it can
// fetch it.
Bytes NxpTag::sessionRegisters() const {
  Bytes registers(8, 0);
  if (!device || !device->powered) return registers;
  registers[2] = 1;
  const bool ready = sram_state_ == Sram::answered && Clock::now() >= readyAt_;
  registers[0] = static_cast<uint8_t>(0x40 | (sram_state_ == Sram::idle ? 0x01 : 0x00));
  registers[6] = static_cast<uint8_t>(0x20 | (ready ? 0x08 : 0x00));
  return registers;
}

TagAnswer NxpTag::transceive(const Bytes& command) {
  // Second step of a sector select. It is tested before the other commands because only the
  // preceding C2 FF marks these 4 bytes as the packet; the low bit of the first byte picks the
  // sector.
  if (awaitingSectorPacket_ && command.size() == 4) {
    awaitingSectorPacket_ = false;
    sector_ = command[0] & 1;
    ++sectorSelects;
    return {{}, false};  // the tag acknowledges passively
  }
  // Any other command in between cancels the select that was begun.
  awaitingSectorPacket_ = false;
  if (command.size() == 2 && command[0] == 0xC2 && command[1] == 0xFF) {
    awaitingSectorPacket_ = true;
    return {{0x0A}, false};
  }
  // Reads pages start to end, both included: F0 to FF in sector 0 gives 16 pages, the whole
  // 64-byte SRAM. In sector 1 the same page numbers are plain memory.
  if (command.size() == 3 && command[0] == 0x3A) {
    const int start = command[1], end = command[2];
    if (end < start) return {{0x00}, false};
    Bytes answer;
    const Bytes registers = sessionRegisters();
    for (int page = start; page <= end; ++page) {
      for (int i = 0; i < 4; ++i) {
        if (sector_ == 0 && page >= 0xEC && page <= 0xED) answer.push_back(registers[static_cast<size_t>((page - 0xEC) * 4 + i)]);
        else if (sector_ == 0 && page >= 0xF0) answer.push_back(sram_[static_cast<size_t>((page - 0xF0) * 4 + i)]);
        else answer.push_back(sectors_[static_cast<size_t>(sector_)][static_cast<size_t>(page * 4 + i)]);
      }
    }
    // Reading the last SRAM page hands the SRAM back to the NFC side.
    if (sector_ == 0 && end == 0xFF && sram_state_ == Sram::answered && Clock::now() >= readyAt_) sram_state_ = Sram::idle;
    return {answer, false};
  }
  if (command.size() == 6 && command[0] == 0xA2) {
    ++pageWrites;
    // A refused write is counted but stores nothing.
    if (nakOnWrite) return {{*nakOnWrite}, false};
    std::copy(command.begin() + 2, command.end(), sectors_[static_cast<size_t>(sector_)].begin() + command[1] * 4);
    return {{0x0A}, false};
  }
  if (command.size() == 67 && command[0] == 0xA6) {
    // A new request is refused until the previous answer has been read through page 0xFF or the
    // field was lost.
    if (!device || !device->powered || sram_state_ != Sram::idle) return {{0x00}, false};
    std::copy(command.begin() + 3, command.end(), sram_.begin());
    const bool query = sram_[0] == 0 && sram_[1] == 0;
    // Protocol version 3 uses only the last 16 bytes of the SRAM, except for a query, which starts
    // with two zero bytes and takes all 64. The answer goes back to the same offset.
    const size_t offset = (!query && device->protocolVersion == 3) ? 48 : 0;
    const Bytes request(sram_.begin() + static_cast<std::ptrdiff_t>(offset), sram_.end());
    const Bytes answer = device->runV2(request, sram_.size() - offset);
    std::fill(sram_.begin(), sram_.end(), 0);
    std::copy_n(answer.begin(), std::min(answer.size(), sram_.size() - offset), sram_.begin() + static_cast<std::ptrdiff_t>(offset));
    sram_state_ = Sram::answered;
    readyAt_ = Clock::now() + device->latency;
    return {{0x0A}, false};
  }
  return {{0x00}, false};
}

// ---- Panasonic ----------------------------------------------------------------------------

PanasonicTag::PanasonicTag(std::string id) : SimulatedTag(std::move(id)) {}

void PanasonicTag::writeImage(const TagImage& image) {
  Bytes bytes(119, 0);
  bytes[5] = image.headerVersion;
  // Only the low 16 bits fit: 0x0A01FF is stored as 01 FF.
  putBigEndian(bytes, 6, image.dataVersion & 0xFFFF, 2);
  // After the 8 leading bytes 111 remain of the 119; longer data is cut and shorter data leaves
  // zeros.
  std::copy_n(image.data.begin(), std::min<size_t>(image.data.size(), 111), bytes.begin() + 8);
  putBigEndian(bytes, 0, crc32(bytes, 4, bytes.size()), 4);
  std::copy(bytes.begin(), bytes.end(), eeprom_.begin() + 52);
}

Bytes PanasonicTag::image() const { return Bytes(eeprom_.begin() + 52, eeprom_.begin() + 52 + 119); }

TagAnswer PanasonicTag::transceive(const Bytes& command) {
  // Checked first, so the injected answer also hits a select, and the command has no effect.
  if (noResponseAnswers > 0) {
    --noResponseAnswers;
    return {kNoResponse, false};
  }
  if (command == Bytes{0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x00}) {
    selected = true;
    return {kOk, false};
  }
  if (command.size() < 5 || command[0] != 0x00) return {{0x6E, 0x00}, false};
  // Bytes 2 and 3 form the address and byte 4 the length. Apart from the two window addresses, the
  // range must lie within the 0x4000 bytes of eeprom_.
  const int address = (command[2] << 8) | command[3];
  const size_t length = command[4];
  if (command[1] == 0xB0) {
    Bytes answer = address == 0x400C ? window_ : Bytes(eeprom_.begin() + address, eeprom_.begin() + address + static_cast<std::ptrdiff_t>(length));
    answer.resize(length, 0);
    answer.insert(answer.end(), kOk.begin(), kOk.end());
    return {answer, false};
  }
  if (command[1] == 0xD6 && command.size() == 5 + length) {
    const Bytes data(command.begin() + 5, command.end());
    if (address == 0x4000) {
      if (!device || !device->powered) return {kNoResponse, false};
      // The device runs at once, so the next read at 0x400C already finds the answer, cut or
      // filled to 12 bytes.
      window_ = device->runV1(data);
      window_.resize(12, 0);
      return {kOk, false};
    }
    std::copy(data.begin(), data.end(), eeprom_.begin() + address);
    return {kOk, false};
  }
  return {{0x67, 0x00}, false};
}

// ---- AMS ----------------------------------------------------------------------------------

AmsTag::AmsTag(std::string id) : SimulatedTag(std::move(id)) {}

void AmsTag::writeImage(const TagImage& image) {
  // Block 3: empty NDEF TLV and terminator, protocol byte; block 4: header version and reserved
  // bytes; block 5: CRC of blocks 3 and 4; the DDV block from block 6.
  const Bytes head{0x03, 0x00, 0xFE, 0x02, image.headerVersion, 0x00, 0x00, 0x00};
  std::copy(head.begin(), head.end(), memory_.begin() + 12);
  Bytes ndef(memory_.begin() + 12, memory_.begin() + 20);
  const uint32_t ndefCrc = crc32(ndef, 0, ndef.size());
  // Written by hand because putBigEndian takes Bytes, and memory_ is an array.
  for (int i = 0; i < 4; ++i) memory_[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(ndefCrc >> (8 * (3 - i)));
  const Bytes payload = padded(image.data.size() >= 4 ? Bytes(image.data.begin() + 4, image.data.end()) : Bytes{});
  Bytes block(4, 0);
  putBigEndian(block, 0, image.dataVersion, 3);
  // Payload words plus one for the CRC: 48 payload bytes give 13.
  block[3] = static_cast<uint8_t>((payload.size() + 4) / 4);
  block.insert(block.end(), payload.begin(), payload.end());
  block.resize(block.size() + 4, 0);
  putBigEndian(block, block.size() - 4, crc32(block, 0, block.size() - 4), 4);
  // Byte 24 is block 6. The DDV block must end before byte 1008, where the window at block 252
  // begins.
  ddvAddress_ = 24;
  ddvLength_ = static_cast<int>(block.size());
  std::copy(block.begin(), block.end(), memory_.begin() + ddvAddress_);
}

void AmsTag::onFieldLost() {
  requestStarted_ = false;
  pendingWindow_.clear();
}

Bytes AmsTag::ddvBlock() const { return Bytes(memory_.begin() + ddvAddress_, memory_.begin() + ddvAddress_ + ddvLength_); }

TagAnswer AmsTag::transceive(const Bytes& command) {
  if (command.size() == 2 && command[0] == 0x30) {
    const size_t block = command[1];
    // The answer enters memory only when a read starts at block 252 after the latency; until then
    // a read still shows the request.
    if (block == 252 && !pendingWindow_.empty() && Clock::now() >= readyAt_) {
      std::copy(pendingWindow_.begin(), pendingWindow_.end(), memory_.begin() + 252 * 4);
      pendingWindow_.clear();
    }
    Bytes answer;
    // Four blocks per read, wrapping at the end: block 255 gives bytes 1020 to 1023, then 0 to 11.
    for (size_t i = 0; i < 16; ++i) answer.push_back(memory_[(block * 4 + i) % memory_.size()]);
    return {answer, false};
  }
  if (command.size() == 6 && command[0] == 0xA2) {
    const size_t block = command[1];
    ++blockWrites;
    std::copy(command.begin() + 2, command.end(), memory_.begin() + static_cast<std::ptrdiff_t>(block * 4));
    if (block == 252) requestStarted_ = true;
    // Writing block 255 completes a request that a write of block 252 began. The device gets bytes
    // 1008 to 1022; the sixteenth byte of the window is not passed on, and in the answer it is set
    // to 0x01.
    if (block == 255) {
      if (requestStarted_ && device && device->powered) {
        const Bytes request(memory_.begin() + 252 * 4, memory_.begin() + 252 * 4 + 15);
        Bytes answer = device->runV2(request, 15);
        answer.resize(15, 0);
        answer.push_back(0x01);
        pendingWindow_ = answer;
        readyAt_ = Clock::now() + device->latency;
      } else if (!requestStarted_) {
        // A write of block 255 without a begun request discards an answer still waiting.
        pendingWindow_.clear();
      }
      requestStarted_ = false;
    }
    // The write has already taken effect; the empty answer is not marked silent, so the reader
    // reports success with no bytes.
    if (silentWrites) return {{}, false};
    return {{0x0A}, false};
  }
  return {{0x00}, false};
}

}  // namespace nfcsim
