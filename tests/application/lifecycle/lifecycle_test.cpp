/*
 * Drives the application's Windows lifecycle listener with numeric host events and checks what
 * follows from its state: callbacks, the communication state and the minimising of the window. The
 * tests play the host: they set a stream handler on the event channel, keep the sink it receives
 * and send event codes through it, which the listener turns into resumed, paused or detached. The
 * repository and the rendering manager are given that listener, so their tests follow the same
 * path one step further. Delivery needs the event loop, so events are drained before results are
 * compared.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "application/communication_state/communication_state_repository.h"
#include "application/lifecycle/windows_app_lifecycle_listener.h"
#include "application/lifecycle/windows_rendering_lifecycle_manager.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "shared/platform/engine_host.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using feature_flags::FeatureFlagName;

// Makes the code under test see Windows whatever machine runs the tests. The Bluetooth and NFC
// streams are default-constructed and play no part here.
class WindowsOs : public OsApi {
public:
  Stream<BleStatus> observeBleStatus() override { return {}; }
  Stream<NfcAvailability> observeNfcAvailability() override { return {}; }
  std::string localeName() override { return "en_US"; }
  SupportedOs identifyRunningOs() const override { return SupportedOs::windows; }
};

// The map holds just the one flag these tests switch.
std::shared_ptr<feature_flags::FeatureFlagRepository> lifecycleFlag(bool enabled) {
  return std::make_shared<feature_flags::FeatureFlagRepositoryImpl>(feature_flags::FeatureFlagMap{
      {FeatureFlagName::lifecycleListenersEnabled,
       std::make_shared<feature_flags::BinaryFeatureFlag>(FeatureFlagName::lifecycleListenersEnabled, enabled)}});
}

// A window that a user (or the manager) can minimise.
class FakeWindowManager : public WindowManager {
public:
  QCoro::Task<void> setTitle(std::string) override { co_return; }
  QCoro::Task<void> setMinimumSize(WindowSize) override { co_return; }
  WindowSize getWindowSize(WindowSize s) override { return s; }
  QCoro::Task<void> minimize() override {
    minimized = true;
    ++minimizes;
    co_return;
  }
  QCoro::Task<void> restore() override {
    minimized = false;
    ++restores;
    co_return;
  }
  QCoro::Task<bool> isMinimized() override { co_return minimized; }
  void addListener(WindowManagerEventListener*) override {}
  void removeListener(WindowManagerEventListener*) override {}
  bool minimized = false;
  // Counts calls, so a second minimise of a window that is already minimised shows up although the
  // flag stays true.
  int minimizes = 0, restores = 0;
};

// The host side of "app/lifeCycleEvents" and the application's listener on one engine.
class LifecycleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The handler has to be in place before the listener is made: the listener's subscription is
    // what hands over the sink.
    engine::EventChannel(engine.hostMessenger(), "app/lifeCycleEvents")
        .setStreamHandler({[this](const engine::EncodableValue&, std::unique_ptr<engine::EventSink> s) { sink = std::move(s); }, {}});
    listener = std::make_unique<WindowsAppLifecycleListener>(engine.appMessenger(), logger);
    // The subscription arrives through the event loop. Without this wait host() would dereference
    // a null sink.
    ASSERT_TRUE(test::processEventsUntil([&] { return sink != nullptr; }));
  }
  // Queues the events in order and returns once the loop is drained, so a caller sees the state
  // after the last one, not after each.
  void host(std::initializer_list<int32_t> events) {
    for (int32_t e : events) sink->success(e);
    test::drainEvents();
  }
  // Declared first and so destroyed last: the sink and the listener, which were made from its
  // messengers, go before it.
  engine::Engine engine;
  std::unique_ptr<engine::EventSink> sink;
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>();
  std::unique_ptr<WindowsAppLifecycleListener> listener;
  WindowsOs os;
};

TEST_F(LifecycleTest, HostEventsBecomeOneTransitionPerChange) {
  struct Case {
    std::vector<int32_t> events;
    std::vector<AppLifecycleState> states;  // after each event
  };
  using S = AppLifecycleState;
  // Each case ends in resumed, which is where the next one starts. In the last one 5 pauses, the
  // second 5 and the 6 change nothing, 1 detaches, the second 1 changes nothing and 10 resumes:
  // six events, but three calls, "pause", "detach", "resume".
  const std::vector<Case> cases = {
      {{9, 6, 7, 10}, {S::paused, S::paused, S::paused, S::resumed}},  // a locked session resumes only on unlock
      {{5, 4}, {S::paused, S::resumed}},
      {{1, 3}, {S::detached, S::resumed}},
      {{0, 2, 8}, {S::resumed, S::resumed, S::resumed}},
      {{5, 5, 6, 1, 1, 10}, {S::paused, S::paused, S::paused, S::detached, S::detached, S::resumed}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> calls;
    // The client takes its callbacks in the order resume, detach, pause.
    PlatformAgnosticAppLifecycleListener client([&] { calls.push_back("resume"); }, os,
                                                [&] { calls.push_back("detach"); }, [&] { calls.push_back("pause"); },
                                                std::nullopt, listener.get());
    std::vector<std::string> expected;
    S previous = listener->state();
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      // One event at a time, because the state is compared after each of them.
      host({c.events[i]});
      EXPECT_EQ(listener->state(), c.states[i]) << "event " << c.events[i];
      if (c.states[i] != previous) expected.push_back(c.states[i] == S::resumed ? "resume" : c.states[i] == S::paused ? "pause" : "detach");
      previous = c.states[i];
    }
    EXPECT_EQ(calls, expected);
    // The listener outlives this iteration, but the callbacks refer to its local list of calls, so
    // the client must be detached before the next case sends events.
    client.dispose();
  }
  // The cases above have filled the log; cleared, it shows exactly what a single lock writes.
  logger->clear();
  host({9});
  EXPECT_EQ(logger->texts(), (std::vector<std::string>{"event WindowsLifecycleEvents.sessionLocked", "transitioning to paused"}));
}

TEST_F(LifecycleTest, OutOfRangeEventIsAnErrorAndChangesNothing) {
  // The table above uses the codes 0 to 10, so 11 and -1 are the first values beyond each end.
  // handleEvent() is called directly to let the exception reach the test instead of the event
  // loop.
  EXPECT_THROW(listener->handleEvent(11), std::out_of_range);
  EXPECT_THROW(listener->handleEvent(-1), std::out_of_range);
  EXPECT_EQ(listener->state(), AppLifecycleState::resumed);
  EXPECT_TRUE(logger->lines().empty()) << "nothing logged before the check";
}

TEST_F(LifecycleTest, CallbackChangingItsListDuringNotificationFails) {
  auto intruder = std::make_shared<LifecycleCallback>([] {});
  auto sneaky = std::make_shared<LifecycleCallback>([&] { listener->addOnPauseCallback(intruder); });
  listener->addOnPauseCallback(sneaky);
  EXPECT_THROW(listener->handleEvent(5), StateError);
  // The callback holds references to locals of this test, while the listener lives on until the
  // fixture is destroyed.
  listener->removeOnPauseCallback(sneaky);
}

TEST_F(LifecycleTest, CommunicationStateFollowsTheLifecycle) {
  CommunicationStateRepositoryImpl repository(os, *lifecycleFlag(true), listener.get(), logger);
  std::vector<CommunicationState> seen;
  auto subscription = repository.communicationStateStream().listen([&](const CommunicationState& s) { seen.push_back(s); });
  // Five events give three states: 5 pauses, the first 1 detaches and the second adds nothing; of
  // 4 and 3 one resumes and the other finds nothing to change.
  host({5, 1, 1, 4, 3});
  using C = CommunicationState;
  EXPECT_EQ(seen, (std::vector<C>{C::blockedAfterCompletion, C::blocked, C::allowed}));
  host({6});
  EXPECT_EQ(repository.communicationState(), C::blockedAfterCompletion);
  std::vector<CommunicationState> late;
  auto lateSubscription = repository.communicationStateStream().listen([&](const CommunicationState& s) { late.push_back(s); });
  EXPECT_TRUE(late.empty()) << "the current state is not replayed";
  // No lock came before the 6, so 7 is enough to resume here; after a 9 it would leave the state
  // paused.
  host({7});
  EXPECT_EQ(late, std::vector<C>{C::allowed});
}

TEST_F(LifecycleTest, WithLifecycleListenersOffNothingFollowsTheHost) {
  auto off = lifecycleFlag(false);
  CommunicationStateRepositoryImpl repository(os, *off, listener.get(), logger);
  auto window = std::make_shared<FakeWindowManager>();
  WindowsRenderingLifecycleManager manager(off, std::make_shared<WindowsOs>(), window, listener.get(), logger);
  manager.initialize();
  std::vector<CommunicationState> seen;
  auto subscription = repository.communicationStateStream().listen([&](const CommunicationState& s) { seen.push_back(s); });
  // These events would pause and then detach; the listener still gets them, but neither the
  // repository nor the manager may react.
  host({9, 1});
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(repository.communicationState(), CommunicationState::allowed);
  EXPECT_EQ(window->minimizes, 0);
  const auto texts = logger->texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Lifecycle listeners are disabled. Communication state will not be changed"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Lifecycle listeners are disabled. Rendering will not be suspended."), texts.end());
}

TEST_F(LifecycleTest, RenderingIsSuspendedAndResumedOnlyForWhatTheManagerMinimised) {
  auto window = std::make_shared<FakeWindowManager>();
  WindowsRenderingLifecycleManager manager(lifecycleFlag(true), std::make_shared<WindowsOs>(), window, listener.get(), logger);
  manager.initialize();
  manager.initialize();  // registers once

  // Three events but one change to paused, hence one minimise. A second registration by the
  // repeated initialize() would show in this count.
  host({9, 6, 7});
  EXPECT_TRUE(window->minimized);
  EXPECT_EQ(window->minimizes, 1);
  host({10});
  EXPECT_FALSE(window->minimized);
  EXPECT_EQ(window->restores, 1);

  // A detach suspends rendering just as a pause does, and the resume after it restores the window.
  host({1, 3});
  EXPECT_EQ(window->minimizes, 2);
  EXPECT_EQ(window->restores, 2);

  // Minimised by the user before the lock: it stays so after the unlock.
  window->minimized = true;
  // The window was minimised already when the lock came, so the manager has nothing of its own to
  // undo and the count of restores stays at 2.
  host({9, 10});
  EXPECT_TRUE(window->minimized);
  EXPECT_EQ(window->restores, 2);
}

// Screens shown before the window (or without one) make the program's communication state before
// any engine is attached: the process-wide listener then follows the first engine attached.
TEST(ProcessLifecycleListener, MadeBeforeTheEngineItFollowsTheEngineAttachedLater) {
  WindowsOs os;
  // No listener is passed, unlike in the fixture tests, so the repository falls back on the
  // process-wide one.
  CommunicationStateRepositoryImpl repository(os, *lifecycleFlag(true));
  engine::Engine engine;
  std::unique_ptr<engine::EventSink> sink;
  engine::EventChannel(engine.hostMessenger(), "app/lifeCycleEvents")
      .setStreamHandler({[&sink](const engine::EncodableValue&, std::unique_ptr<engine::EventSink> s) { sink = std::move(s); }, {}});
  EngineHost::attach(&engine);
  ASSERT_TRUE(test::processEventsUntil([&] { return sink != nullptr; }));
  sink->success(9);
  test::drainEvents();
  EXPECT_EQ(repository.communicationState(), CommunicationState::blockedAfterCompletion);
  sink->success(10);
  test::drainEvents();
  EXPECT_EQ(repository.communicationState(), CommunicationState::allowed);
  sink.reset();
  // The host outlives this test but the engine is a local, so it must be detached before it is
  // destroyed.
  EngineHost::attach(nullptr);
}

}  // namespace
}  // namespace halvex
