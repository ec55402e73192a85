/*
 * Opens a tag session and pairs it with a driver for the chip of the tag found. connect polls
 * through the tag manager, then the factory picks the driver class from the chip type that the tag
 * id yields. The Panasonic invoker built here keeps a plain reference to the tag manager, so the
 * manager must outlive that driver.
 */
#include "device_communication/connectivity/nfc/session/nfc_connection_manager.h"

#include <stdexcept>

#include "device_communication/connectivity/nfc/ams/ams_reader_writer.h"
#include "device_communication/connectivity/nfc/nxp/nxp_reader_writer.h"
#include "device_communication/connectivity/nfc/panasonic/panasonic_reader_writer.h"

namespace halvex::nfc {

std::shared_ptr<NfcReaderWriter> NfcReaderWriterFactory::buildReaderWriter(DeviceChipType chipType, NfcTagManager& tagManager) const {
  switch (chipType) {
    case DeviceChipType::ams: return std::make_shared<AmsReaderWriter>(tagManager);
    case DeviceChipType::panasonic:
      return std::make_shared<PanasonicReaderWriter>(std::make_shared<PanasonicInstructionInvokerImpl>(tagManager));
    case DeviceChipType::nxp: {
      // This driver is constructed without a tag manager, so it has to receive one before it is
      // handed out.
      auto driver = std::make_shared<NxpReaderWriter>();
      driver->initializeCommunicationWithTag(tagManager);
      return driver;
    }
  }
  throw std::logic_error("Unknown chip type");
}

NfcConnectionManager::NfcConnectionManager(std::shared_ptr<NfcTagManager> tagManager, std::shared_ptr<NfcReaderWriterFactory> factory)
    : tagManager_(std::move(tagManager)), factory_(std::move(factory)) {}

QCoro::Task<std::shared_ptr<NfcReaderWriter>> NfcConnectionManager::connect(NfcSessionTexts texts) {
  co_await tagManager_->connect(std::move(texts));
  // Without a tag, chipType would fail with an unsupported-tag error instead.
  if (!tagManager_->currentTag()) throw std::logic_error("Implement other NFCReaderWriter cases");
  co_return buildReaderWriter();
}

std::shared_ptr<NfcReaderWriter> NfcConnectionManager::buildReaderWriter() const {
  return factory_->buildReaderWriter(tagManager_->chipType(), *tagManager_);
}

QCoro::Task<void> NfcConnectionManager::reconnect() { co_await tagManager_->reconnect(); }

QCoro::Task<void> NfcConnectionManager::disconnect(std::optional<std::string> errorText, std::optional<std::string> successText) {
  // The two texts swap places here: the tag manager takes the success text first. Both have the
  // same type, so a mix-up would still compile.
  co_await tagManager_->disconnect(std::move(successText), std::move(errorText));
}

QCoro::Task<void> NfcConnectionManager::waitForDisconnection() { co_await tagManager_->waitForDisconnection(); }

}  // namespace halvex::nfc
