/*
 * Finds out whether a device behind an NFC tag can be reached over the QV bus. The protocol query
 * comes first and settles the unpowered case; otherwise the serial number is read as a probe,
 * repeatedly if needed, and a success is followed by reading the firmware version. The outcome
 * travels in a result that the connector uses to choose the source of the device version and the
 * kind of gateway.
 */
#include "device_communication/connectivity/nfc/connector/nfc_qv_tunnel_checker.h"

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_readers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {

// Needs a protocol result that is not null; only the serial number and firmware version may be
// missing.
std::string QvTunnelCheckResult::toString() const {
  return "QvTunnelCheckResult(qvTunnelState: " + nfc::toString(qvTunnelState) +
         ", nfcProtocolQueryResult: " + nfcProtocolQueryResult->toString() +
         ", serialNumber: " + (serialNumber ? serialNumber->toString() : "null") +
         ", firmwareVersion: " + (firmwareVersion ? firmwareVersion->toString() : "null") + ")";
}

// Only open and offline answer the question. The other two states leave the switch and end in the
// exception, so callers never get a guess.
bool QvTunnelCheckResult::isDeviceIsPowered(const logging::Logger& logger) const {
  switch (qvTunnelState) {
    case QvTunnelState::open: logger.info("Device is powered"); return true;
    case QvTunnelState::offline: logger.info("Device is unpowered"); return false;
    case QvTunnelState::locked: logger.error("Device is locked"); break;
    case QvTunnelState::unknown: logger.error("Device power state unknown"); break;
  }
  throw GeneralDeviceCommunicationException();
}

QvFirmwareVersionReader::QvFirmwareVersionReader(std::shared_ptr<usb::QvBusClient> client)
    : client_(std::move(client)), logger_(logging::LoggerFactoryInstance::getLoggerByName("QvFirmwareVersionReader")) {}

QCoro::Task<std::optional<FirmwareVersion>> QvFirmwareVersionReader::read() {
  auto request = usb::QvRequestFactory::createRequest(usb::AddressMode::pp, {}, usb::PredefinedQvOperations::getFirmware());
  auto client = client_;
  auto response = co_await client->invoke(request);
  // A payload that yields no version gives an empty result, not an exception; errors from the
  // request itself do reach the caller.
  auto version = FirmwareVersionSerializer::deserialize(usb::QvResponsePayloadExtractor::extract(request, response));
  if (!version) logger_->debug("Reading firmware version failed");
  co_return version;
}

std::shared_ptr<NfcQvTunnelChecker> NfcQvTunnelChecker::create(std::shared_ptr<NfcReaderWriter> driver) {
  return std::make_shared<NfcQvTunnelChecker>(std::move(driver));
}

// Both readers of the bus share this one driver, which also serves as the QV bus client.
NfcQvTunnelChecker::NfcQvTunnelChecker(std::shared_ptr<NfcReaderWriter> driver)
    : driver_(driver), firmwareReader_(driver), logger_(logging::LoggerFactoryInstance::getLoggerByName("NfcQvTunnelChecker")) {}

QCoro::Task<QvTunnelCheckResult> NfcQvTunnelChecker::performInternalTunnelCheck() {
  auto driver = driver_;
  const auto* protocol = co_await driver->queryNfcProtocolVersion();
  // Without power no serial number is tried, which saves all the trials.
  if (*protocol == NfcProtocolQueryResult::unpowered) co_return QvTunnelCheckResult{QvTunnelState::offline, protocol, {}, {}};
  logger_->debug("Testing QV-Bus access by reading SerialNumber...");
  usb::QvSerialNumberReader serialReader(driver);
  for (int trial = 0; trial < kTrials; ++trial) {
    std::optional<SerialNumber> serial;
    try {
      serial = co_await serialReader.read(usb::AddressMode::pp);
    } catch (const GeneralNfcDeviceCommunicationException& e) {
      // A disabled tunnel is a definite answer, so it ends the check without a retry. Other errors
      // of this exception type use up one trial, and exceptions of other types leave the method.
      if (e.qvTunnelError() == QvTunnelError::qvTunnelDisabled) {
        logger_->debug("QvBus is available, but locked by device. {Exception}", {e.toString()});
        co_return QvTunnelCheckResult{QvTunnelState::locked, protocol, {}, {}};
      }
      logger_->debug("QvBusException received, retry {Trial} / {Trials}.", {std::to_string(trial), std::to_string(kTrials)});
    }
    // A read that returns no serial number without throwing also counts as a failed trial.
    if (!serial) continue;
    std::optional<FirmwareVersion> firmware;
    // The serial number has already proved the tunnel open, so a failure here only leaves the
    // firmware version empty.
    try {
      firmware = co_await firmwareReader_.read();
    } catch (const GeneralNfcDeviceCommunicationException& e) {
      logger_->debug("QvFirmwareVersionReader: Error while getting firmware version number. {Exception}", {e.toString()});
    }
    co_return QvTunnelCheckResult{QvTunnelState::open, protocol, serial, firmware};
  }
  logger_->debug("10 trials to access QV tunnel failed. Assuming device is offline.");
  // From here on a device that never answered is treated like an unpowered one:
  // isDeviceIsPowered() returns false for it and does not throw.
  co_return QvTunnelCheckResult{QvTunnelState::offline, protocol, {}, {}};
}

}  // namespace halvex::nfc
