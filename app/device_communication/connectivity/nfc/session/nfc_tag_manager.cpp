/*
 * Holds the state of one tag session and wraps the NFC plug-in's calls, turning its exceptions
 * into device-layer ones. connect stores the session texts, which reconnect and
 * waitForDisconnection use again, so connect has to come first. A successful poll replaces the
 * current tag and raises the poll generation; chipType then reads the chip from that tag's id.
 * Confidential scopes change only what bytesForLog returns, not what is sent.
 */
#include "device_communication/connectivity/nfc/session/nfc_tag_manager.h"

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request.h"
#include "nfc_plugin/nfc_plugin.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {

using nfc_plugin::NfcError;
using nfc_plugin::NfcPluginException;

std::exception_ptr NfcPluginExceptionMapper::mapToDeviceCommunicationException(const NfcPluginException& exception) {
  const auto cause = std::make_exception_ptr(exception);
  switch (exception.error()) {
    case NfcError::sessionCanceled: return std::make_exception_ptr(usb::UserCanceledCommunicationException(std::nullopt, cause));
    case NfcError::sessionTimeOut: return std::make_exception_ptr(NfcPollingTimeoutException(std::nullopt, cause));
    case NfcError::sessionConnectingCardError:
      return std::make_exception_ptr(UnsupportedNfcTagTypeException(std::nullopt, cause));
    case NfcError::transceiveTagConnectionLost: return std::make_exception_ptr(NfcTagLostException(std::nullopt, cause));
    case NfcError::nfcNotAvailable: return std::make_exception_ptr(CommunicationUnavailableException(std::nullopt, cause));
    // Errors without an exception type of their own stay distinguishable through the plug-in's
    // error name in the message.
    default:
      return std::make_exception_ptr(
          GeneralNfcDeviceCommunicationException("NFC operation failed with " + nfc_plugin::memberName(exception.error()), cause));
  }
}

NfcTagManager::NfcTagManager(std::shared_ptr<OsApi> osApi)
    : logger_(logging::LoggerFactoryInstance::getLoggerByName("NfcTagManager")), osApi_(std::move(osApi)) {}

NfcTagManager::ConfidentialScope::ConfidentialScope(NfcTagManager& manager, bool confidential)
    : manager_(manager), previous_(manager.confidential_) {
  // A scope can add confidentiality but not lift it: a false scope inside a true one stays hidden.
  // The destructor puts the previous value back, so scopes must end in the reverse order of their
  // creation.
  manager_.confidential_ = previous_ || confidential;
}
NfcTagManager::ConfidentialScope::~ConfidentialScope() { manager_.confidential_ = previous_; }

std::string NfcTagManager::bytesForLog(const Bytes& bytes) const {
  return confidential_ ? std::string(usb::kHiddenBytesText) : usb::hexText(bytes);
}

QCoro::Task<void> NfcTagManager::connect(NfcSessionTexts texts) {
  texts_ = std::move(texts);
  // A copy is moved into the poll, so the stored texts stay whole for later polls.
  std::string alert = texts_.alert;
  co_await poll(std::move(alert), texts_.isWriteOperation);
}

QCoro::Task<void> NfcTagManager::reconnect() {
  std::string alert = texts_.reconnect;
  co_await poll(std::move(alert), texts_.isWriteOperation);
}

QCoro::Task<void> NfcTagManager::poll(std::string alertText, bool isWriteOperation) {
  nfc_plugin::PollTexts texts{std::move(alertText), texts_.error, isWriteOperation, texts_.read, texts_.write};
  try {
    auto tag = co_await nfc_plugin::NfcPlugin::poll(std::move(texts));
    connectedAt_ = std::chrono::system_clock::now();
    currentTag_ = std::move(tag);
    // Raised only after the new tag is stored. A failed poll clears the connection time but leaves
    // the earlier tag and the generation as they were, so chipType still answers for that earlier
    // tag.
    ++pollGeneration_;
  } catch (const NfcPluginException& e) {
    connectedAt_.reset();
    logger_->error("Exception while connecting to NFC tag: {Error}, message: {Message}",
                   {nfc_plugin::toString(e.error()), e.errorMessage().value_or("null")});
    std::rethrow_exception(NfcPluginExceptionMapper::mapToDeviceCommunicationException(e));
  }
}

QCoro::Task<Bytes> NfcTagManager::transceive(Bytes data, std::optional<std::chrono::microseconds> timeout) {
  try {
    // The await has to happen inside the try block, otherwise a failure of the plug-in call would
    // pass by the handler below.
    co_return co_await nfc_plugin::NfcPlugin::transceive(std::move(data), timeout);
  } catch (const NfcPluginException& e) {
    logger_->error("Exception while transceiving data through NFC: {Error}, message: {Message}",
                   {nfc_plugin::toString(e.error()), e.errorMessage().value_or("null")});
    std::rethrow_exception(NfcPluginExceptionMapper::mapToDeviceCommunicationException(e));
  }
}

QCoro::Task<void> NfcTagManager::disconnect(std::optional<std::string> successText, std::optional<std::string> errorText) {
  // Cleared before the call, so the connection time is gone even if finishing fails. The current
  // tag is dropped only once finish has succeeded.
  connectedAt_.reset();
  try {
    co_await nfc_plugin::NfcPlugin::finish(std::move(successText), std::move(errorText));
  } catch (const NfcPluginException& e) {
    logger_->error("Exception while disconnecting from NFC tag: {Error}, message: {Message}",
                   {nfc_plugin::toString(e.error()), e.errorMessage().value_or("null")});
    std::rethrow_exception(NfcPluginExceptionMapper::mapToDeviceCommunicationException(e));
  }
  currentTag_.reset();
}

QCoro::Task<void> NfcTagManager::waitForDisconnection() {
  for (;;) {
    nfc_plugin::PollTexts texts{texts_.reApproach, texts_.error, false, texts_.read, texts_.write};
    try {
      // Calls the plug-in directly and ignores the tag it returns, so waiting changes neither the
      // current tag nor the poll generation.
      co_await nfc_plugin::NfcPlugin::poll(std::move(texts));
    } catch (const NfcPluginException&) {
      // Any plug-in failure ends the wait without an error, including a cancelled or timed-out
      // session.
      co_return;
    }
    co_await delay(std::chrono::milliseconds(100));
  }
}

DeviceChipType NfcTagManager::chipType() const {
  // With no tag, tagId returns its placeholder text, whose prefix "No" matches no chip and ends in
  // the throw below. The comparison is case-sensitive, so the id must carry "3F" in upper case.
  const std::string prefix = tagId().substr(0, 2);
  if (prefix == "00") return DeviceChipType::panasonic;
  if (prefix == "3F") return DeviceChipType::ams;
  if (prefix == "04") return DeviceChipType::nxp;
  throw UnsupportedNfcTagTypeException("Unsupported NFC tag with id " + tagId());
}

bool NfcTagManager::isReconnectDue() const {
  // Only a phone platform drops sessions on its own; none of those is served here.
  if (osApi_) (void)osApi_->identifyRunningOs();
  return false;
}

}  // namespace halvex::nfc
