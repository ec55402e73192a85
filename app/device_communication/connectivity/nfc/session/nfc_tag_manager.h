#pragma once
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/platform/os_api.h"
#include "device_communication/device/device_metadata_kinds.h"
#include "halvex_logging/logger.h"
#include "nfc_plugin/nfc_records.h"

namespace halvex::nfc {

using Bytes = std::vector<uint8_t>;
inline constexpr const char* kNoTagConnected = "No tag connected";

// The texts the platform's NFC sheet shows during one session.
struct NfcSessionTexts {
  std::string alert;         // first poll
  std::string error;         // every poll
  bool isWriteOperation = false;
  std::string reApproach;    // while waiting for the tag to be removed
  std::string read;
  std::string reconnect;     // reconnect polls
  std::string write;
};

// The one current tag of the process and the calls on it. Chip drivers reach the tag only here.
class NfcTagManager {
public:
  explicit NfcTagManager(std::shared_ptr<OsApi> osApi = nullptr);

  QCoro::Task<void> connect(NfcSessionTexts texts);
  QCoro::Task<void> reconnect();
  QCoro::Task<Bytes> transceive(Bytes data, std::optional<std::chrono::microseconds> timeout = std::nullopt);
  QCoro::Task<void> disconnect(std::optional<std::string> successText, std::optional<std::string> errorText);
  // Polls every 100 ms until a poll fails: the tag has left.
  QCoro::Task<void> waitForDisconnection();
  // From the tag id's first two characters: "00" Panasonic, "3F" AMS, "04" NXP; anything else
  // (also no tag) UnsupportedNfcTagTypeException.
  DeviceChipType chipType() const;
  // Never due on the platforms of this system.
  bool isReconnectDue() const;

  const std::optional<nfc_plugin::NFCTag>& currentTag() const { return currentTag_; }
  std::string tagId() const { return currentTag_ ? currentTag_->id : kNoTagConnected; }
  std::optional<std::chrono::system_clock::time_point> connectedAt() const { return connectedAt_; }
  // Counts successful polls: state a driver keeps about the tag (its selected sector) is only
  // good for the poll it was learned in.
  uint64_t pollGeneration() const { return pollGeneration_; }

  // While a confidential request (the bus login) travels, byte-level log lines show it hidden.
  class ConfidentialScope {
  public:
    ConfidentialScope(NfcTagManager& manager, bool confidential);
    ~ConfidentialScope();
    ConfidentialScope(const ConfidentialScope&) = delete;
    ConfidentialScope& operator=(const ConfidentialScope&) = delete;

  private:
    NfcTagManager& manager_;
    bool previous_;
  };
  // The bytes in hexadecimal for a debug line, or the hidden text while confidential.
  std::string bytesForLog(const Bytes& bytes) const;
  bool confidential() const { return confidential_; }

private:
  QCoro::Task<void> poll(std::string alertText, bool isWriteOperation);

  logging::LoggerPtr logger_;
  std::shared_ptr<OsApi> osApi_;
  std::optional<nfc_plugin::NFCTag> currentTag_;
  NfcSessionTexts texts_;
  std::optional<std::chrono::system_clock::time_point> connectedAt_;
  bool confidential_ = false;
  uint64_t pollGeneration_ = 0;
};

// The device-layer failure for a failed channel call; it keeps the plug-in exception as root cause.
namespace NfcPluginExceptionMapper {
std::exception_ptr mapToDeviceCommunicationException(const nfc_plugin::NfcPluginException& exception);
}

// Runs one tag command, with up to two silent reconnects when the rule allows them.
namespace NfcReconnectHelper {
inline constexpr int kAttempts = 3;
template <typename T>
QCoro::Task<T> executeWithReconnect(NfcTagManager& tagManager, std::function<QCoro::Task<T>()> action,
                                    std::function<bool(const std::exception_ptr&)> reconnectRule);
}  // namespace NfcReconnectHelper

}  // namespace halvex::nfc

#include "device_communication/connectivity/nfc/session/nfc_reconnect_helper.inl"
