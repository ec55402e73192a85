#pragma once
#include <memory>
#include <optional>
#include <string>

#include "device_communication/connectivity/nfc/connector/nfc_ble_device_metadata.h"
#include "device_communication/connectivity/nfc/nfc_reader_writer.h"
#include "domain/device/firmware_version.h"
#include "domain/device/serial_number.h"
#include "halvex_logging/logger.h"

namespace halvex::nfc {

struct QvTunnelCheckResult {
  QvTunnelState qvTunnelState = QvTunnelState::unknown;
  const NfcProtocolQueryResult* nfcProtocolQueryResult = &NfcProtocolQueryResult::unpowered;
  std::optional<SerialNumber> serialNumber;
  std::optional<FirmwareVersion> firmwareVersion;
  bool operator==(const QvTunnelCheckResult&) const = default;
  std::string toString() const;
  // open: powered; offline: unpowered; locked or unknown: GeneralDeviceCommunicationException.
  bool isDeviceIsPowered(const logging::Logger& logger) const;
};

// The firmware version over the bus through the tag; none when the answer does not decode.
class QvFirmwareVersionReader {
public:
  explicit QvFirmwareVersionReader(std::shared_ptr<usb::QvBusClient> client);
  QCoro::Task<std::optional<FirmwareVersion>> read();

private:
  std::shared_ptr<usb::QvBusClient> client_;
  logging::LoggerPtr logger_;
};

// Finds out whether the device's bus answers through the tag.
class NfcQvTunnelChecker {
public:
  static constexpr int kTrials = 10;
  static std::shared_ptr<NfcQvTunnelChecker> create(std::shared_ptr<NfcReaderWriter> driver);
  explicit NfcQvTunnelChecker(std::shared_ptr<NfcReaderWriter> driver);
  QCoro::Task<QvTunnelCheckResult> performInternalTunnelCheck();

private:
  std::shared_ptr<NfcReaderWriter> driver_;
  QvFirmwareVersionReader firmwareReader_;
  logging::LoggerPtr logger_;
};

// Held by the connector; the check itself is made per connect.
class NfcQvTunnelCheckerFactory {};

}  // namespace halvex::nfc
