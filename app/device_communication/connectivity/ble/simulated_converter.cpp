/*
 * Plays a converter on a simulated central, including its firmware update. addSimulatedConverter
 * publishes the characteristics and routes writes on the two update characteristics to one
 * UpdateService. A start command opens a transfer, data writes append to it, and install checks
 * the collected bytes and drops the connections. Refusals are thrown as BleConnectionFailure, and
 * the control characteristic carries the status and byte count for a client to read.
 */
#include "device_communication/connectivity/ble/simulated_converter.h"

#include <memory>
#include <vector>

#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "device_communication/connectivity/ble/converter_firmware.h"
#include "device_communication/device/image/checksum.h"

namespace halvex::ble {
namespace {

using ble_plugin::BleConnectionFailure;
using ble_plugin::BlePluginUuid;

// Callers check the length first: a start command has 9 bytes, a data write at least 5.
uint32_t uint32At(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

// The converter's update service: one transfer at a time, held in its memory until installed.
class UpdateService {
public:
  UpdateService(ble_plugin::SimulatedBleCentral& central, std::string id, std::optional<int> battery)
      : central_(central), id_(std::move(id)), battery_(battery) {
    // Makes the control characteristic readable before the first command arrives.
    publish();
  }

  // Commands that succeed reach the publish at the end; those that fail after changing the status
  // publish it themselves before they throw.
  void control(const std::vector<uint8_t>& command) {
    using namespace firmware_update;
    if (command.empty()) throw BleConnectionFailure("Empty update command");
    switch (command[0]) {
      case kStart: {
        // One command byte, four of size and four of CRC.
        if (command.size() != 9) throw BleConnectionFailure("Malformed update start");
        // An unknown charge counts as too low. A charge of 20 is refused, 21 is accepted.
        if (!battery_ || *battery_ <= kMinimumBatteryPercent) {
          status_ = batteryTooLow;
          publish();
          throw BleConnectionFailure("Battery too low for a firmware update");
        }
        expectedSize_ = uint32At(command, 1);
        expectedCrc_ = uint32At(command, 5);
        // A start during an open transfer discards what had arrived, and the count begins at 0
        // again.
        received_.clear();
        status_ = receiving;
        break;
      }
      case kInstall: install(); break;
      case kAbandon:
        received_.clear();
        status_ = idle;
        break;
      default: throw BleConnectionFailure("Unknown update command");
    }
    publish();
  }

  void data(const std::vector<uint8_t>& chunk) {
    if (status_ != firmware_update::receiving) throw BleConnectionFailure("No firmware transfer is open");
    // The offset must equal the count received so far: after a first chunk of 128 bytes the next
    // must say 128, so a repeated or skipped chunk is refused. Five bytes are the offset and at
    // least one of data. A refused chunk changes nothing, and the transfer stays open.
    if (chunk.size() < 5 || uint32At(chunk, 0) != received_.size()) throw BleConnectionFailure("Firmware data out of order");
    // The 4 offset bytes do not count: with 256 of 300 bytes in, a write of 48 brings 44 and just
    // fits.
    if (received_.size() + chunk.size() - 4 > expectedSize_) throw BleConnectionFailure("More firmware data than announced");
    received_.insert(received_.end(), chunk.begin() + 4, chunk.end());
    publish();
  }

private:
  void install() {
    using namespace firmware_update;
    if (status_ != receiving || received_.size() != expectedSize_ || Checksum::crc32(received_) != expectedCrc_) {
      // Leaving the receiving state means that further data is refused until a new start.
      status_ = incomplete;
      publish();
      throw BleConnectionFailure("The firmware image is incomplete");
    }
    std::string version;
    try {
      // The transfer's CRC shows that the bytes arrived as announced; parse shows that they form a
      // converter image and yields its version.
      version = ConverterFirmwareImage::parse(received_).version;
    } catch (const InvalidConverterFirmwareImage& e) {
      status_ = refusedImage;
      publish();
      throw BleConnectionFailure(e.what());
    }
    received_.clear();
    status_ = installed;
    publish();
    // State and revision are set before the connections drop, so a client that reconnects reads
    // the new values.
    central_.setCharacteristic(id_, BlePluginUuid::parse(kFirmwareStateCharacteristic), {0});
    central_.setCharacteristic(id_, BlePluginUuid::parse(kFirmwareRevisionCharacteristic), {version.begin(), version.end()});
    // The converter restarts into the new firmware: every connection drops; it advertises on.
    central_.dropConnections(id_);
  }

  void publish() {
    // Status byte, then the count with its high byte first: receiving with 128 bytes gives 01 00
    // 00 00 80.
    std::vector<uint8_t> value{static_cast<uint8_t>(status_)};
    const auto count = static_cast<uint32_t>(received_.size());
    for (int shift = 24; shift >= 0; shift -= 8) value.push_back(static_cast<uint8_t>(count >> shift));
    central_.setCharacteristic(id_, BlePluginUuid::parse(kFirmwareUpdateControlCharacteristic), value);
  }

  // Held by reference, so the central must outlive the service.
  ble_plugin::SimulatedBleCentral& central_;
  std::string id_;
  // Taken from the set-up and not changed by an update.
  std::optional<int> battery_;
  firmware_update::Status status_ = firmware_update::idle;
  uint32_t expectedSize_ = 0, expectedCrc_ = 0;
  std::vector<uint8_t> received_;
};

}  // namespace

void addSimulatedConverter(ble_plugin::SimulatedBleCentral& central, const SimulatedConverterSetup& setup) {
  const auto uuid = [](const char* text) { return BlePluginUuid::parse(text); };
  central.advertise({setup.id, setup.name, {uuid(kGatewayServiceUuids[0])}, -60});
  central.setCharacteristic(setup.id, uuid(kFirmwareStateCharacteristic), {static_cast<uint8_t>(setup.firmwareCurrent ? 0 : 1)});
  central.setCharacteristic(setup.id, uuid(kFirmwareRevisionCharacteristic), {setup.firmwareVersion.begin(), setup.firmwareVersion.end()});
  // With no charge given the characteristic is not set at all.
  if (setup.batteryPercent) central.setCharacteristic(setup.id, uuid(kBatteryLevelCharacteristic), {static_cast<uint8_t>(*setup.batteryPercent)});
  central.setCharacteristic(setup.id, uuid(kDeviceInFieldCharacteristic), {static_cast<uint8_t>(setup.holdsDevice ? 1 : 0)});
  // Both handlers share this one service, so control and data writes act on the same transfer, and
  // they keep it alive.
  auto service = std::make_shared<UpdateService>(central, setup.id, setup.batteryPercent);
  central.onWrite(setup.id, uuid(kFirmwareUpdateControlCharacteristic), [service](const std::vector<uint8_t>& v) { service->control(v); });
  central.onWrite(setup.id, uuid(kFirmwareUpdateDataCharacteristic), [service](const std::vector<uint8_t>& v) { service->data(v); });
}

}  // namespace halvex::ble
