// Whether NFC can be used is what the reader channel answers: nobody answering (this desktop) is
// not supported, a reader says available or switched off.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "infrastructure/platform/os_api_impl.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "shared/platform/engine_host.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

std::vector<int> answersOf(Stream<int> stream) {
  std::vector<int> values;
  bool done = false;
  auto subscription = stream.listen([&values](const int& v) { values.push_back(v); }, {}, [&done] { done = true; });
  EXPECT_TRUE(test::processEventsUntil([&done] { return done; }));
  return values;
}

TEST(NfcReaderAvailability, TheReaderChannelsAnswerIsTheAvailability) {
  engine::Engine engine;
  EngineHost::attach(&engine);
  EXPECT_EQ(answersOf(desktopNfcReaderAvailability()), std::vector<int>{0}) << "no reader answers on this desktop";
  {
    nfcsim::SimulatedNfcReader reader(engine);
    EXPECT_EQ(answersOf(desktopNfcReaderAvailability()), std::vector<int>{2});
    reader.availability = 1;
    EXPECT_EQ(answersOf(desktopNfcReaderAvailability()), std::vector<int>{1});
    reader.availability = 7;
    EXPECT_EQ(answersOf(desktopNfcReaderAvailability()), std::vector<int>{0}) << "an answer out of range counts as none";
  }
  EngineHost::attach(nullptr);
  EXPECT_EQ(answersOf(desktopNfcReaderAvailability()), std::vector<int>{0}) << "without an engine";
}

}  // namespace
}  // namespace halvex
