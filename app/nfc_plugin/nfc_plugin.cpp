/*
 * Sends NFC poll, transceive and finish requests over an engine method channel and turns the
 * replies into typed results. The free functions in NfcPlugin fetch the installed platform and
 * forward to it; the default one packs its arguments into a map, awaits invoke and, for poll and
 * transceive, checks the type of the answer. The installed platform is shared state, guarded by a
 * mutex and replaceable at run time. Failures surface as NfcPluginException when the task is
 * awaited.
 */
#include "nfc_plugin/nfc_plugin.h"

#include <mutex>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "shared/async/completer.h"
#include "shared/platform/engine_host.h"

namespace halvex::nfc_plugin {
namespace {

std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}
// Call this with instanceMutex held, because it hands out a reference to the shared pointer
// itself. The default platform is made on first use, even when that use is setInstance replacing
// it.
std::shared_ptr<NfcPluginPlatform>& currentInstance() {
  static std::shared_ptr<NfcPluginPlatform> platform = std::make_shared<MethodChannelNfcPlugin>();
  return platform;
}

// One call on the channel; every failure becomes an NfcPluginException.
QCoro::Task<engine::EncodableValue> invoke(std::string method, engine::EncodableMap arguments) {
  // Copies of the completer share one state, so the copy inside the callback completes the future
  // awaited below, even if the callback runs before the await is reached.
  Completer<engine::EncodableValue> reply;
  try {
    engine::MethodChannel channel(EngineHost::engine().appMessenger(), MethodChannelNfcPlugin::kChannelName);
    channel.invokeMethod(method, engine::EncodableValue(std::move(arguments)), [reply](engine::MethodResult result) mutable {
      if (result.kind == engine::MethodResult::Kind::success) {
        reply.complete(std::move(result.value));
      } else if (result.kind == engine::MethodResult::Kind::error) {
        reply.completeError(NfcPluginException(nfcErrorFromCode(result.error.code), result.error.message));
      } else {
        reply.completeError(NfcPluginException(NfcError::unknownError, "MissingPluginException(No implementation found for method)"));
      }
    });
  } catch (const NfcPluginException&) {
    // NfcPluginException is itself a std::exception, so without this clause first the next one
    // would flatten its error code to unknownError.
    throw;
  } catch (const std::exception& e) {
    throw NfcPluginException(NfcError::unknownError, std::string(e.what()));
  }
  co_return co_await reply.future();
}

engine::EncodableValue textOrNull(const std::optional<std::string>& text) {
  return text ? engine::EncodableValue(*text) : engine::EncodableValue();
}

}  // namespace

const NfcPluginPlatform::Token* NfcPluginPlatform::verificationToken() {
  // The address is the credential, not the content: setInstance compares pointers, so this must
  // stay a single static object.
  static const Token token;
  return &token;
}

std::shared_ptr<NfcPluginPlatform> NfcPluginPlatform::instance() {
  std::lock_guard lock(instanceMutex());
  return currentInstance();
}

void NfcPluginPlatform::setInstance(std::shared_ptr<NfcPluginPlatform> platform) {
  // The null test has to come first, since the second operand dereferences the pointer.
  if (!platform || platform->token_ != verificationToken())
    throw std::logic_error("Platform interfaces must not be implemented without the verification token");
  std::lock_guard lock(instanceMutex());
  currentInstance() = std::move(platform);
}

Stream<NFCAvailability> NfcPluginPlatform::observeNfcAvailability() {
  return Stream<NFCAvailability>([](StreamObserver<NFCAvailability> observer) {
    if (observer.onData) observer.onData(NFCAvailability::notSupported);
    if (observer.onDone) observer.onDone();
    return Subscription();
  });
}

QCoro::Task<NFCTag> MethodChannelNfcPlugin::poll(PollTexts texts) {
  engine::EncodableMap arguments{
      {"timeout", engine::EncodableValue()},
      {"iosAlertMessage", texts.alertMessage},
      {"iosErrorMessage", texts.errorMessage},
      {"readMessage", texts.readMessage},
      {"writeMessage", texts.writeMessage},
      {"isWriteOperation", texts.isWriteOperation},
      {"iosMultipleTagMessage", kMultipleTagMessage},
      {"technologies", int32_t{kTechnologies}},
  };
  auto reply = co_await invoke("poll", std::move(arguments));
  const auto* text = reply.getIf<std::string>();
  if (!text) throw NfcPluginException(NfcError::unknownError, "poll answered no text");
  try {
    co_return NFCTag::fromJson(*text);
  } catch (const std::exception& e) {
    throw NfcPluginException(NfcError::unknownError, std::string(e.what()));
  }
}

QCoro::Task<std::vector<uint8_t>> MethodChannelNfcPlugin::transceive(std::vector<uint8_t> data,
                                                                     std::optional<std::chrono::microseconds> timeout) {
  // duration_cast drops the fraction: 1500 microseconds are sent as 1 ms and 999 as 0; no value at
  // all gives 500 ms.
  const int64_t timeoutMs =
      timeout ? std::chrono::duration_cast<std::chrono::milliseconds>(*timeout).count() : kDefaultTransceiveTimeoutMs;
  engine::EncodableMap arguments{{"data", std::move(data)}, {"timeout", timeoutMs}};
  auto reply = co_await invoke("transceive", std::move(arguments));
  // The pointer refers into reply, so the bytes are copied out before the frame that owns reply
  // ends.
  const auto* bytes = reply.getIf<std::vector<uint8_t>>();
  if (!bytes) throw NfcPluginException(NfcError::unknownError, "transceive answered no bytes");
  co_return std::vector<uint8_t>(*bytes);
}

QCoro::Task<void> MethodChannelNfcPlugin::finish(std::optional<std::string> alertMessage, std::optional<std::string> errorMessage) {
  engine::EncodableMap arguments{{"iosErrorMessage", textOrNull(errorMessage)}, {"iosAlertMessage", textOrNull(alertMessage)}};
  co_await invoke("finish", std::move(arguments));
}

namespace NfcPlugin {
QCoro::Task<NFCTag> poll(PollTexts texts) {
  // The local pointer keeps the platform alive across the await, even if setInstance replaces it
  // meanwhile.
  auto platform = NfcPluginPlatform::instance();
  co_return co_await platform->poll(std::move(texts));
}
QCoro::Task<std::vector<uint8_t>> transceive(std::vector<uint8_t> data, std::optional<std::chrono::microseconds> timeout) {
  auto platform = NfcPluginPlatform::instance();
  co_return co_await platform->transceive(std::move(data), timeout);
}
QCoro::Task<void> finish(std::optional<std::string> alertMessage, std::optional<std::string> errorMessage) {
  auto platform = NfcPluginPlatform::instance();
  co_await platform->finish(std::move(alertMessage), std::move(errorMessage));
}
Stream<NFCAvailability> observeNfcAvailability() { return NfcPluginPlatform::instance()->observeNfcAvailability(); }
}  // namespace NfcPlugin

}  // namespace halvex::nfc_plugin
