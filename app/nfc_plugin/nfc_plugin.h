#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "nfc_plugin/nfc_records.h"
#include "shared/async/stream.h"

// The application side of the NFC reader channel "nfc_plugin": poll for a tag, exchange bytes
// with it, release it. Every failure of a call is an NfcPluginException.
namespace halvex::nfc_plugin {

struct PollTexts {
  std::string alertMessage;
  std::string errorMessage;
  bool isWriteOperation = false;
  std::string readMessage;
  std::string writeMessage;
};

// The platform behind the entry points. Only a proper subclass (one made with the token its
// constructor hands on) can be installed.
class NfcPluginPlatform {
public:
  virtual ~NfcPluginPlatform() = default;
  virtual QCoro::Task<NFCTag> poll(PollTexts texts) = 0;
  virtual QCoro::Task<std::vector<uint8_t>> transceive(std::vector<uint8_t> data, std::optional<std::chrono::microseconds> timeout) = 0;
  virtual QCoro::Task<void> finish(std::optional<std::string> alertMessage, std::optional<std::string> errorMessage) = 0;
  // This system produces only notSupported: one value, then the end.
  virtual Stream<NFCAvailability> observeNfcAvailability();

  static std::shared_ptr<NfcPluginPlatform> instance();
  // std::logic_error for a platform that was not made with the verification token.
  static void setInstance(std::shared_ptr<NfcPluginPlatform> platform);

protected:
  struct Token {};
  explicit NfcPluginPlatform(const Token* token) : token_(token) {}
  static const Token* verificationToken();

private:
  const Token* token_;
};

// Over the engine's method channel "nfc_plugin" in the standard method codec.
class MethodChannelNfcPlugin final : public NfcPluginPlatform {
public:
  static constexpr const char* kChannelName = "nfc_plugin";
  static constexpr const char* kMultipleTagMessage =
      "More than one tags are detected, please leave only one tag and try again.";
  static constexpr int kTechnologies = 259;
  static constexpr int kDefaultTransceiveTimeoutMs = 500;

  MethodChannelNfcPlugin() : NfcPluginPlatform(verificationToken()) {}
  QCoro::Task<NFCTag> poll(PollTexts texts) override;
  QCoro::Task<std::vector<uint8_t>> transceive(std::vector<uint8_t> data, std::optional<std::chrono::microseconds> timeout) override;
  QCoro::Task<void> finish(std::optional<std::string> alertMessage, std::optional<std::string> errorMessage) override;
};

// The entry points the tag session uses; they forward to the current platform.
namespace NfcPlugin {
QCoro::Task<NFCTag> poll(PollTexts texts);
QCoro::Task<std::vector<uint8_t>> transceive(std::vector<uint8_t> data, std::optional<std::chrono::microseconds> timeout = std::nullopt);
QCoro::Task<void> finish(std::optional<std::string> alertMessage, std::optional<std::string> errorMessage);
Stream<NFCAvailability> observeNfcAvailability();
}  // namespace NfcPlugin

}  // namespace halvex::nfc_plugin
