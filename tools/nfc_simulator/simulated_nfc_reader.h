#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "nfc_simulator/simulated_tags.h"

// The native side of the "nfc_plugin" channel: an NFC reader with one tag in its field (or none),
// answering "poll", "transceive" and "finish" on the engine's host side, with injectable faults.
//
//   nfcsim::SimulatedNfcReader reader(engine);
//   auto tag = std::make_shared<nfcsim::NxpTag>();
//   tag->writeImage({4, 0x0A01FF, image});
//   reader.present(tag);
//   reader.loseTagAtTransceive(12);     // the 12th exchange from now fails, the tag comes back
namespace nfcsim {

class SimulatedNfcReader {
public:
  static constexpr const char* kChannel = "nfc_plugin";
  explicit SimulatedNfcReader(halvex::engine::Engine& engine);
  ~SimulatedNfcReader();
  SimulatedNfcReader(const SimulatedNfcReader&) = delete;
  SimulatedNfcReader& operator=(const SimulatedNfcReader&) = delete;

  void present(std::shared_ptr<SimulatedTag> tag) { field_ = std::move(tag); }
  // A tag taken away loses what only the field kept (an answer waiting in its SRAM, for one).
  void remove() {
    if (field_) field_->onFieldLost();
    field_.reset();
  }
  const std::shared_ptr<SimulatedTag>& tagInField() const { return field_; }

  // The n-th transceive from now (1 = the next) fails as a lost tag; then `replacement` is in the
  // field (the same tag when not given: it was pulled away and brought back; nullptr: gone).
  void loseTagAtTransceive(int n);
  void loseTagAtTransceive(int n, std::shared_ptr<SimulatedTag> replacement);
  // The next `count` transceives fail with this error code ("transceive.failed", ...).
  void failTransceives(std::string code, int count);
  // What the reader reports when asked whether NFC can be used: 0 not supported, 1 switched off,
  // 2 available.
  int availability = 2;
  // The chip never answers: every transceive fails as a communication error.
  bool silent = false;
  // A tag that keeps slipping away: the first transceive after every poll fails as a lost tag (the
  // tag stays in the field and answers again once polled).
  bool slipsAfterEveryPoll = false;

  struct Call {
    std::string method;
    halvex::engine::EncodableMap arguments;
  };
  const std::vector<Call>& calls() const { return calls_; }
  int transceiveCount() const { return transceives_; }
  std::vector<Bytes> transceivedCommands() const;

private:
  halvex::engine::MethodResult handle(const halvex::engine::MethodCall& call);

  halvex::engine::MethodChannel channel_;
  std::shared_ptr<SimulatedTag> field_;
  std::vector<Call> calls_;
  int transceives_ = 0;
  std::optional<int> loseAt_;
  std::shared_ptr<SimulatedTag> replacement_;
  bool replaceWithNothing_ = false;
  bool awaitingPoll_ = false;  // after a loss the tag answers only once it was polled again
  std::string failCode_;
  int failCount_ = 0;
};

}  // namespace nfcsim
