#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/ble/ble_gateway.h"

// The converter's firmware: the image the program delivers and the converter's update service.
//
// Image: "HXFW", format 1, target 1 (the maker's BLE converters), the version's length and its
// ASCII text, the payload's length (4 bytes big-endian), the payload, and the CRC-32 of everything
// before it (4 bytes big-endian).
//
// Update service: writing the control characteristic 01 <size:4> <crc:4> opens a transfer of that
// many bytes; each write of the data characteristic is <offset:4> <bytes>, in order; 03 installs
// the image and restarts the converter, which then advertises again with the new firmware (its
// firmware state 0, its firmware revision the image's version); 04 abandons a transfer. The
// converter refuses a write it cannot take. Reading the control characteristic gives the status
// and the bytes received so far (4 bytes big-endian).
namespace halvex::ble {

inline constexpr const char* kFirmwareRevisionCharacteristic = "2a26";
inline constexpr const char* kFirmwareUpdateControlCharacteristic = "39fc3584-cf94-4613-8096-f0c1495727ca";
inline constexpr const char* kFirmwareUpdateDataCharacteristic = "39fc3585-cf94-4613-8096-f0c1495727ca";

namespace firmware_update {
inline constexpr uint8_t kStart = 0x01;
inline constexpr uint8_t kInstall = 0x03;
inline constexpr uint8_t kAbandon = 0x04;
enum Status : uint8_t { idle = 0x00, receiving = 0x01, installed = 0x02, refusedImage = 0x81, incomplete = 0x82, batteryTooLow = 0x83 };
// Bytes of image per data write: what one write of the converter's link carries.
inline constexpr size_t kChunkSize = 128;
// The converter refuses an update at or below this charge, as the program does.
inline constexpr int kMinimumBatteryPercent = 20;
}  // namespace firmware_update

class InvalidConverterFirmwareImage : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct ConverterFirmwareImage {
  std::string version;
  std::vector<uint8_t> bytes;  // the whole image, as sent

  // InvalidConverterFirmwareImage when the bytes are not a whole, intact converter image.
  static ConverterFirmwareImage parse(std::vector<uint8_t> bytes);
  static std::vector<uint8_t> build(const std::string& version, const std::vector<uint8_t>& payload);
};

// The image in the assets ("firmware/converter.hxfw"); InvalidConverterFirmwareImage when it is
// missing or damaged.
ConverterFirmwareImage deliveredConverterFirmware();

// Sends the image over the converter's update service and asks it to install it; `progress` gets
// the share sent (0 to 1) after each write. The converter restarts once it has taken the install
// command. BleGatewayCommunicationException when the converter refuses or the link fails; a
// transfer that fails part-way is abandoned where the link still serves.
QCoro::Task<void> sendConverterFirmware(std::shared_ptr<BleReaderWriter> link, ConverterFirmwareImage image,
                                        std::function<void(double)> progress);

}  // namespace halvex::ble
