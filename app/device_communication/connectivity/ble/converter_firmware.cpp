/*
 * Packs, checks and sends converter firmware images. build and parse are two sides of one layout:
 * build writes the fields in order and closes with a CRC-32, and parse accepts the bytes only when
 * each field and the total length agree. deliveredConverterFirmware puts the asset file through
 * parse, so a caller gets a checked image or an exception. sendConverterFirmware then opens a
 * transfer, streams the image in chunks and asks for the install.
 */
#include "device_communication/connectivity/ble/converter_firmware.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "device_communication/device/image/checksum.h"
#include "shared/assets/delivered_assets.h"
#include "shared/async/tasks.h"

namespace halvex::ble {
namespace {

constexpr uint8_t kMagic[] = {'H', 'X', 'F', 'W'};
constexpr uint8_t kFormat = 1;
constexpr uint8_t kTargetConverter = 1;

void putUint32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The caller makes sure that four bytes follow `at`; parse tests the size before each use.
uint32_t uint32At(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

}  // namespace

ConverterFirmwareImage ConverterFirmwareImage::parse(std::vector<uint8_t> bytes) {
  constexpr size_t kHeader = 7;  // magic, format, target, version length
  // The shortest image has no version and no payload: 7 + 4 + 4 = 15 bytes. The size is tested
  // first, so the magic and the header bytes can be read without running past the end.
  if (bytes.size() < kHeader + 4 + 4 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
    throw InvalidConverterFirmwareImage("Not a converter firmware image");
  if (bytes[4] != kFormat || bytes[5] != kTargetConverter)
    throw InvalidConverterFirmwareImage("The firmware image is not meant for the converter");
  const size_t versionLength = bytes[6];
  // With a version of 5 characters the payload length stands at byte 12 and the payload starts at
  // byte 16; a payload of 100 bytes then makes an image of exactly 120.
  const size_t payloadAt = kHeader + versionLength + 4;
  // A long version can reach past the end of a short image, so this has to pass before the payload
  // length is read.
  if (bytes.size() < payloadAt + 4) throw InvalidConverterFirmwareImage("The firmware image is cut short");
  const size_t payloadLength = uint32At(bytes, kHeader + versionLength);
  if (bytes.size() != payloadAt + payloadLength + 4) throw InvalidConverterFirmwareImage("The firmware image has the wrong length");
  if (Checksum::calculateCrc32(bytes, 0, bytes.size() - 4) != uint32At(bytes, bytes.size() - 4))
    throw InvalidConverterFirmwareImage("The firmware image is damaged (CRC-32)");
  ConverterFirmwareImage image;
  // The version is copied out before the bytes are moved into the image.
  image.version.assign(bytes.begin() + kHeader, bytes.begin() + static_cast<std::ptrdiff_t>(kHeader + versionLength));
  image.bytes = std::move(bytes);
  return image;
}

std::vector<uint8_t> ConverterFirmwareImage::build(const std::string& version, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.push_back(kFormat);
  out.push_back(kTargetConverter);
  out.push_back(static_cast<uint8_t>(version.size()));
  out.insert(out.end(), version.begin(), version.end());
  putUint32(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  putUint32(out, Checksum::calculateCrc32(out, 0, out.size()));
  return out;
}

ConverterFirmwareImage deliveredConverterFirmware() {
  // Binary mode keeps the bytes as stored, where text mode could translate line endings on some
  // platforms. An empty file opens well and is refused by parse as too short.
  std::ifstream file(files::deliveredAssetFile("assets/firmware/converter.hxfw"), std::ios::binary);
  if (!file) throw InvalidConverterFirmwareImage("The converter firmware image is missing");
  return ConverterFirmwareImage::parse(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));
}

QCoro::Task<void> sendConverterFirmware(std::shared_ptr<BleReaderWriter> link, ConverterFirmwareImage image,
                                        std::function<void(double)> progress) {
  using namespace firmware_update;
  const auto& bytes = image.bytes;
  std::vector<uint8_t> start{kStart};
  putUint32(start, static_cast<uint32_t>(bytes.size()));
  // This CRC covers the whole image, its own trailing CRC-32 included.
  putUint32(start, Checksum::calculateCrc32(bytes, 0, bytes.size()));
  // Outside the try: when the start itself is refused, no abandon command follows.
  link->write(kFirmwareUpdateControlCharacteristic, start);
  try {
    // An image of 300 bytes goes out at offsets 0, 128 and 256, the last chunk with 44 bytes, and
    // progress gets about 0.43, 0.85 and 1.
    for (size_t offset = 0; offset < bytes.size(); offset += kChunkSize) {
      std::vector<uint8_t> chunk;
      putUint32(chunk, static_cast<uint32_t>(offset));
      const size_t end = std::min(bytes.size(), offset + kChunkSize);
      chunk.insert(chunk.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(end));
      link->write(kFirmwareUpdateDataCharacteristic, std::move(chunk));
      if (progress) progress(static_cast<double>(end) / static_cast<double>(bytes.size()));
      co_await delay(std::chrono::milliseconds(0));  // the screens stay live while the image goes
    }
    link->write(kFirmwareUpdateControlCharacteristic, {kInstall});
  } catch (const BleGatewayCommunicationException&) {
    // A failure of the abandon command is swallowed here, so the caller sees the failure that
    // stopped the transfer.
    try {
      link->write(kFirmwareUpdateControlCharacteristic, {kAbandon});
    } catch (const BleGatewayCommunicationException&) {
      // The link is gone; the converter drops the transfer by itself.
    }
    throw;
  }
}

}  // namespace halvex::ble
