/*
 * Plays an NFC reader on the engine's method channel: the handler set in the constructor logs each
 * call and answers it from the tag in the field. A successful poll describes the tag and ends the
 * wait that a loss leaves behind; until then transceives fail. A transceive meets the injected
 * faults in a fixed order, which is loss, slip, counted failures, then silence, and reaches the
 * tag only when none of them applies.
 */
#include "nfc_simulator/simulated_nfc_reader.h"

namespace nfcsim {
namespace {

using halvex::engine::EncodableMap;
using halvex::engine::EncodableValue;
using halvex::engine::MethodResult;

// The id alone decides the type: it is tested for the prefixes 00 and 3F, and other ids count as
// mifare_ultralight, so a tag's id must carry the prefix that suits its commands.
std::string tagTypeOf(const std::string& id) {
  if (id.rfind("00", 0) == 0) return "iso7816";
  if (id.rfind("3F", 0) == 0) return "iso15693";
  return "mifare_ultralight";
}

}  // namespace

SimulatedNfcReader::SimulatedNfcReader(halvex::engine::Engine& engine) : channel_(engine.hostMessenger(), kChannel) {
  channel_.setMethodCallHandler([this](const halvex::engine::MethodCall& call, halvex::engine::MethodChannel::ResultCallback reply) {
    reply(handle(call));
  });
}

// The handler holds this, so it is taken off the channel before the object goes.
SimulatedNfcReader::~SimulatedNfcReader() { channel_.setMethodCallHandler(nullptr); }

void SimulatedNfcReader::loseTagAtTransceive(int n) {
  loseAt_ = transceives_ + n;
  // This is the tag in the field now, not at the time of the loss; one presented in between is
  // replaced by it.
  replacement_ = field_;
  replaceWithNothing_ = false;
}

void SimulatedNfcReader::loseTagAtTransceive(int n, std::shared_ptr<SimulatedTag> replacement) {
  // handle() counts a transceive before comparing: after 5 of them, n = 1 gives 6, so the very
  // next one is lost.
  loseAt_ = transceives_ + n;
  replaceWithNothing_ = replacement == nullptr;
  replacement_ = std::move(replacement);
}

void SimulatedNfcReader::failTransceives(std::string code, int count) {
  failCode_ = std::move(code);
  failCount_ = count;
}

// Includes commands that met a fault, because handle() logs a call before deciding its answer.
std::vector<Bytes> SimulatedNfcReader::transceivedCommands() const {
  std::vector<Bytes> commands;
  for (const auto& call : calls_)
    if (call.method == "transceive")
      if (auto it = call.arguments.find(EncodableValue("data")); it != call.arguments.end()) commands.push_back(it->second.get<Bytes>());
  return commands;
}

MethodResult SimulatedNfcReader::handle(const halvex::engine::MethodCall& call) {
  const auto* arguments = call.arguments.getIf<EncodableMap>();
  calls_.push_back({call.method, arguments ? *arguments : EncodableMap{}});
  if (call.method == "availability") return MethodResult::success(EncodableValue(int32_t(availability)));
  if (call.method == "poll") {
    if (!field_ || field_->silenced()) return MethodResult::failure("tagReaderSession.error.sessionTimeOut", "No tag in the field");
    awaitingPoll_ = false;
    const std::string json = std::string("{\"type\":\"") + tagTypeOf(field_->id()) + "\",\"standard\":\"ISO 14443-3\",\"id\":\"" +
                             field_->id() + "\",\"atqa\":null,\"sak\":null}";
    return MethodResult::success(json);
  }
  if (call.method == "finish") return MethodResult::success();
  if (call.method != "transceive") return MethodResult::notImplemented();
  ++transceives_;
  if (loseAt_ && transceives_ >= *loseAt_) {
    loseAt_.reset();
    // The leaving tag must drop its exchange state before field_ changes, as the same tag may come
    // back as the replacement.
    if (field_) field_->onFieldLost();
    awaitingPoll_ = true;
    field_ = replaceWithNothing_ ? nullptr : replacement_;
    replacement_.reset();
    return MethodResult::failure("transceive.tagConnectionLost", "Tag was lost");
  }
  if (slipsAfterEveryPoll && field_ && !awaitingPoll_) {
    field_->onFieldLost();
    awaitingPoll_ = true;
    return MethodResult::failure("transceive.tagConnectionLost", "Tag slipped away");
  }
  // A transceive that was lost or slipped has returned above and does not use up a counted
  // failure.
  if (failCount_ > 0) {
    --failCount_;
    return MethodResult::failure(failCode_, "Injected failure");
  }
  if (silent) return MethodResult::failure("transceive.communicationError", "No answer from the chip");
  if (!field_ || awaitingPoll_) return MethodResult::failure("transceive.tagConnectionLost", "No tag in the field");
  // Without arguments this iterator is a mere filler; the next check tests arguments first and so
  // never compares it.
  auto it = arguments ? arguments->find(EncodableValue("data")) : EncodableMap::const_iterator{};
  if (!arguments || it == arguments->end() || !it->second.is<Bytes>())
    return MethodResult::failure("transceive.noCommandSpecifiedError", "No data");
  auto answer = field_->transceive(it->second.get<Bytes>());
  if (answer.silent) return MethodResult::failure("transceive.communicationError", "No answer from the chip");
  return MethodResult::success(answer.bytes);
}

}  // namespace nfcsim
