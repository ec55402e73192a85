#pragma once
#include <memory>

#include "device_communication/connectivity/nfc/nfc_reader_writer.h"
#include "device_communication/connectivity/nfc/session/nfc_tag_manager.h"

namespace halvex::nfc {

// Builds the driver of a tag's chip; each connect gets a new one.
class NfcReaderWriterFactory {
public:
  virtual ~NfcReaderWriterFactory() = default;
  virtual std::shared_ptr<NfcReaderWriter> buildReaderWriter(DeviceChipType chipType, NfcTagManager& tagManager) const;
};

// The one tag session of the process and the driver that fits its tag.
class NfcConnectionManager {
public:
  NfcConnectionManager(std::shared_ptr<NfcTagManager> tagManager, std::shared_ptr<NfcReaderWriterFactory> factory);
  QCoro::Task<std::shared_ptr<NfcReaderWriter>> connect(NfcSessionTexts texts);
  QCoro::Task<void> reconnect();
  QCoro::Task<void> disconnect(std::optional<std::string> errorText, std::optional<std::string> successText);
  QCoro::Task<void> waitForDisconnection();
  // A new driver for the current tag (after a reconnect found another chip or tag).
  std::shared_ptr<NfcReaderWriter> buildReaderWriter() const;
  NfcTagManager& tagManager() const { return *tagManager_; }

private:
  std::shared_ptr<NfcTagManager> tagManager_;
  std::shared_ptr<NfcReaderWriterFactory> factory_;
};

}  // namespace halvex::nfc
