/*
 * Follows desktop signals over a real private D-Bus until they reach the application. FakeLogind
 * sends them, DesktopLifecycleEvents receives them on its "system" and "session" connections and
 * passes integer codes through the engine's "app/lifeCycleEvents" channel, and AppSide or
 * WindowsAppLifecycleListener hears them at the other end. Delivery is asynchronous, so the tests
 * run the event loop until a condition holds. A test must wait for the session path before it
 * sends lock signals, and it uses a battery signal to know that the earlier ones have come
 * through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "application/lifecycle/windows_app_lifecycle_listener.h"
#include "application/lifecycle/windows_rendering_lifecycle_manager.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/host_lifecycle/dbus_lifecycle_event_source.h"
#include "infrastructure/host_lifecycle/private_bus.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using host_lifecycle::DesktopLifecycleEvents;
using host_lifecycle::LifecycleEventSource;
using host_lifecycle::LifecycleStreamHandler;

// The application's end of "app/lifeCycleEvents": the codes and errors it hears.
struct AppSide {
  // Subscribes on construction. Both callbacks keep the this pointer, so the object must stay
  // where it was built; listen() therefore returns it in a unique_ptr.
  explicit AppSide(engine::Engine& engine) {
    cancel = engine::EventChannel(engine.appMessenger(), "app/lifeCycleEvents")
                 .receiveBroadcastStream([this](const engine::EncodableValue& v) { codes.push_back(v.longValue()); },
                                         [this](const engine::MethodError& e) { errors.push_back(e.code + ": " + e.message.value_or("")); });
  }
  // A test that has cancelled by itself sets cancel to nullptr, which keeps this from cancelling a
  // second time.
  ~AppSide() {
    if (cancel) cancel();
  }
  std::vector<int64_t> codes;
  std::vector<std::string> errors;
  std::function<void()> cancel;
};

class DesktopLifecycleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here skips the test body, yet TearDown still runs; its resets do no harm on
    // pointers that were never set.
    ASSERT_TRUE(bus.running()) << bus.failure().toStdString();
    // The fake takes its service names before anyone subscribes, because the session is looked up
    // when a subscription starts. All three connections lead to the same daemon under different
    // names.
    logind = std::make_unique<test::FakeLogind>(bus.connect("logind"));
    events = std::make_unique<DesktopLifecycleEvents>(engine.hostMessenger(), bus.connect("system"), bus.connect("session"));
  }
  // Both objects use connections of the bus, and events also uses the engine's messenger, so they
  // go while bus and engine still exist.
  void TearDown() override {
    events.reset();
    logind.reset();
  }
  // Listens and waits until the lock signals of the session can arrive.
  std::unique_ptr<AppSide> listen() {
    auto app = std::make_unique<AppSide>(engine);
    EXPECT_TRUE(test::processEventsUntil([&] { return !events->source().sessionPath().isEmpty(); }));
    return app;
  }
  // Signals from one sender arrive in order: a change of the power source (code 0) marks the end
  // of what was sent.
  std::vector<int64_t> after(AppSide& app, const std::function<void()>& send) {
    // Clears what earlier steps left, sends, then waits for the closing 0 and removes it. Suspend
    // and resume, for instance, arrive as 1, 3, 0 and are returned as 1, 3.
    app.codes.clear();
    send();
    logind->onBattery(false);
    EXPECT_TRUE(test::processEventsUntil([&] { return !app.codes.empty() && app.codes.back() == 0; }));
    auto codes = app.codes;
    if (!codes.empty()) codes.pop_back();
    return codes;
  }

  test::PrivateBus bus;
  engine::Engine engine;
  std::unique_ptr<test::FakeLogind> logind;
  std::unique_ptr<DesktopLifecycleEvents> events;
};

TEST_F(DesktopLifecycleTest, EachDesktopSignalBecomesTheHostsCode) {
  auto app = listen();
  ASSERT_TRUE(app->errors.empty());
  EXPECT_EQ(events->source().sessionPath(), logind->sessionPath);
  // One call only: when the lookup by process id succeeds, the "auto" lookup is not tried.
  EXPECT_EQ(logind->calls, QStringList{QString("GetSessionByPID(%1)").arg(::getpid())});
  struct Case {
    const char* what;
    std::function<void()> send;
    std::vector<int64_t> codes;
  };
  auto& l = *logind;
  // All rows share one subscription and the state carries over, so their order matters: the unlock
  // row needs the lock left by the row before it, and the last row needs the display switched on
  // again. A signal that repeats the known state gives no code, so "Lock" followed by LockedHint
  // true yields a single 9, and power mode 1 after 3 adds nothing to the 6.
  const std::vector<Case> cases = {
      {"suspend, then resume", [&] { l.prepareForSleep(true); l.prepareForSleep(false); }, {1, 3}},
      {"lock request, then its hint: one lock", [&] { l.sessionSignal("Lock"); l.lockedHint(true); }, {9}},
      {"unlock by hint, then the unlock signal: one unlock", [&] { l.lockedHint(false); l.sessionSignal("Unlock"); }, {10}},
      {"another session's lock", [&] { l.sessionSignal("Lock", "/org/freedesktop/login1/session/c7"); }, {}},
      {"the power source changes", [&] { l.onBattery(true); }, {0}},
      {"a screen saver starts twice, then stops", [&] { l.screenSaverActive(true); l.screenSaverActive(true); l.screenSaverActive(false); }, {5, 4}},
      {"GNOME's screen saver", [&] { l.screenSaverActive(true, "org.gnome.ScreenSaver"); l.screenSaverActive(false, "org.gnome.ScreenSaver"); }, {5, 4}},
      {"a signal of no screen saver", [&] { l.screenSaverActive(true, "org.example.NotAScreenSaver"); }, {}},
      {"the display goes off and on", [&] { l.powerSaveMode(3); l.powerSaveMode(0); }, {6, 7}},
      {"standby after off is still off", [&] { l.powerSaveMode(3); l.powerSaveMode(1); }, {6}},
  };
  // EXPECT rather than ASSERT, so a failing row is reported by its text and the others still run.
  for (const auto& c : cases) EXPECT_EQ(after(*app, c.send), c.codes) << c.what;
}

TEST_F(DesktopLifecycleTest, LockAndSuspendReachTheApplicationsLifecycleAndItsWindow) {
  auto logger = std::make_shared<test::RecordingLogger>();
  // Building the listener is enough to subscribe: the next line waits for the session path with no
  // further call in between.
  WindowsAppLifecycleListener listener(engine.appMessenger(), logger);
  ASSERT_TRUE(test::processEventsUntil([&] { return !events->source().sessionPath().isEmpty(); }));

  struct WindowsOs : OsApi {
    Stream<BleStatus> observeBleStatus() override { return {}; }
    Stream<NfcAvailability> observeNfcAvailability() override { return {}; }
    std::string localeName() override { return "en_US"; }
    SupportedOs identifyRunningOs() const override { return SupportedOs::windows; }
  };
  // Reduces the window to one flag that minimize() sets and restore() clears, which is all the
  // steps below compare.
  struct Window : WindowManager {
    QCoro::Task<void> setTitle(std::string) override { co_return; }
    QCoro::Task<void> setMinimumSize(WindowSize) override { co_return; }
    WindowSize getWindowSize(WindowSize s) override { return s; }
    QCoro::Task<void> minimize() override {
      minimized = true;
      co_return;
    }
    QCoro::Task<void> restore() override {
      minimized = false;
      co_return;
    }
    QCoro::Task<bool> isMinimized() override { co_return minimized; }
    void addListener(WindowManagerEventListener*) override {}
    void removeListener(WindowManagerEventListener*) override {}
    bool minimized = false;
  };
  using feature_flags::FeatureFlagName;
  auto flags = std::make_shared<feature_flags::FeatureFlagRepositoryImpl>(feature_flags::FeatureFlagMap{
      {FeatureFlagName::lifecycleListenersEnabled,
       std::make_shared<feature_flags::BinaryFeatureFlag>(FeatureFlagName::lifecycleListenersEnabled, true)}});
  auto window = std::make_shared<Window>();
  WindowsRenderingLifecycleManager manager(flags, std::make_shared<WindowsOs>(), window, &listener, logger);
  manager.initialize();

  using S = AppLifecycleState;
  struct Step {
    std::function<void()> send;
    S state;
    bool minimized;
  };
  auto& l = *logind;
  // Each step starts from the state the one before it left. While the session is locked, neither
  // the screen saver stopping nor the display waking may bring the window back; only "Unlock"
  // does. Sleep gives detached instead of paused, and waking resumes directly.
  const std::vector<Step> steps = {
      {[&] { l.sessionSignal("Lock"); }, S::paused, true},
      {[&] { l.screenSaverActive(false); l.screenSaverActive(true); l.screenSaverActive(false); }, S::paused, true},
      {[&] { l.powerSaveMode(3); l.powerSaveMode(0); }, S::paused, true},  // the display waking does not unlock
      {[&] { l.sessionSignal("Unlock"); }, S::resumed, false},
      {[&] { l.prepareForSleep(true); }, S::detached, true},
      {[&] { l.prepareForSleep(false); }, S::resumed, false},
  };
  // Counts the log lines written for a battery change. This listener offers no list of codes to
  // look at, so the log shows when a step's signals have been handled.
  auto markers = [&] {
    const auto texts = logger->texts();
    return std::count(texts.begin(), texts.end(), "event WindowsLifecycleEvents.powerSystemStatus");
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Taken before sending, so the markers of earlier steps cannot end the wait too soon.
    const auto before = markers();
    steps[i].send();
    l.onBattery(i % 2 == 0);  // no reaction of its own; marks the end of the step's signals
    ASSERT_TRUE(test::processEventsUntil([&] { return markers() > before; })) << "step " << i;
    // Lets work that is still queued finish before state and window are compared.
    test::drainEvents();
    EXPECT_EQ(listener.state(), steps[i].state) << "step " << i;
    EXPECT_EQ(window->minimized, steps[i].minimized) << "step " << i;
  }
}

TEST_F(DesktopLifecycleTest, AProcessOutsideASessionFollowsTheUsersDisplaySession) {
  // Must be set before listen(), since the lookup runs on subscribing. The fake then refuses
  // GetSessionByPID, and the source is expected to ask for "auto" next.
  logind->answerByPid = false;
  auto app = listen();
  // The outer parentheses keep the macro from splitting the list at the comma inside the braces.
  EXPECT_EQ(logind->calls, (QStringList{QString("GetSessionByPID(%1)").arg(::getpid()), "GetSession(auto)"}));
  EXPECT_EQ(after(*app, [&] { logind->sessionSignal("Lock"); }), std::vector<int64_t>{9});
}

TEST_F(DesktopLifecycleTest, ASecondSubscriptionFailsUntilTheFirstIsCancelledAndACancelledOneHearsNothing) {
  auto first = listen();
  ASSERT_TRUE(first->errors.empty());
  AppSide second(engine);  // takes the channel over from the first listener on this side
  ASSERT_TRUE(test::processEventsUntil([&] { return !second.errors.empty(); }));
  // The host serves one subscription at a time. The error reaches the second listener because it
  // has replaced the first one on the application's side.
  EXPECT_EQ(second.errors, std::vector<std::string>{"1: failed to register lifecycle event with the OS"});
  second.cancel();
  // Keeps the destructor of second from cancelling again at the end of the test.
  second.cancel = nullptr;
  ASSERT_TRUE(test::processEventsUntil([&] { return !events->handler().listening(); }));
  logind->sessionSignal("Lock");
  test::drainEvents();
  // An empty path shows that the source has let go of its session, so the "Lock" sent just before
  // had nobody to hear it.
  EXPECT_TRUE(events->source().sessionPath().isEmpty());

  auto again = listen();
  EXPECT_TRUE(again->errors.empty());
  // A lock remembered from the cancelled time would swallow this one as a repeat; the 9 shows that
  // the new subscription starts afresh.
  EXPECT_EQ(after(*again, [&] { logind->sessionSignal("Lock"); }), std::vector<int64_t>{9});
}

// Needs no fixture, as there is to be no daemon: connecting to a socket that does not exist gives
// a connection that is simply not connected.
TEST(DesktopLifecycleWithoutBusTest, NoSystemBusFailsTheSubscription) {
  engine::Engine engine;
  auto nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/halvex-bus"), "nowhere");
  ASSERT_FALSE(nowhere.isConnected());
  DesktopLifecycleEvents events(engine.hostMessenger(), nowhere, nowhere);
  AppSide app(engine);
  ASSERT_TRUE(test::processEventsUntil([&] { return !app.errors.empty(); }));
  EXPECT_EQ(app.errors, std::vector<std::string>{"1: failed to register lifecycle event with the OS"});
  EXPECT_FALSE(events.handler().listening());
  // Qt keeps connections by name for the whole process, so the name has to be released by hand.
  QDBusConnection::disconnectFromBus("nowhere");
}

}  // namespace
}  // namespace halvex
