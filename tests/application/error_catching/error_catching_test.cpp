/*
 * Makes errors escape along different paths and checks what comes out: the log line in capture_,
 * the events recorded by logSearch_ and the window of the shell. install() has to come before any
 * path that relies on the hooks, and TearDown() takes the process-wide state away again. Reports
 * arrive asynchronously, so the tests pump the event loop until an expected line or count appears
 * and then look at its contents. Plain uncaught errors end as RUNTIME_ERROR, rendering failures as
 * RENDERING_ERROR, and a failing guarded body as APP_CRASHED.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "../startup_fakes.h"
#include "application/error_catching/error_catcher.h"
#include "application/error_catching/rendering_error_hook.h"
#include "application/app_shell/app_shell.h"
#include "shared/async/ports.h"
#include "shared/async/stream.h"
#include "shared/async/tasks.h"
#include "shared/async/worker.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/actions/action_logger.h"
#include "support/event_loop.h"
#include "ui/app_shell/event_failure_router.h"
#include "ui/app_shell/qt_app_shell.h"

namespace halvex::error_catching {
namespace {

constexpr const char* kHookMessage = "unhandled error caught in platform error hook";
constexpr const char* kGuardedMessage = "guarded function body threw an unhandled object";

class DeviceGone : public HalvexException {
  using HalvexException::HalvexException;
};

// Error catching installed over a real Qt shell (offscreen), a recording log search and fixed
// feature flags in the global locator.
class ErrorCatchingTest : public ::testing::Test {
protected:
  // The locator and the shell are set before initializeErrorCatching() is run to its end. With
  // withLocator false the locator stays unset, which stands for an error raised before the
  // services exist.
  void install(bool errorScreenOnAnyUncaughtObject = false, bool withLocator = true) {
    if (withLocator) {
      ioc::ServiceCollection services;
      // A lambda cannot capture a member by name, so the pointer is copied to a local first. The
      // service then shares the very recorder the test reads.
      auto logSearch = logSearch_;
      services.addSingletonFactory<cloud::LogSearchEventsService>([logSearch] { return logSearch; });
      services.addSingletonFactory<feature_flags::FeatureFlagRepository>([errorScreenOnAnyUncaughtObject] {
        std::set<feature_flags::FeatureFlagName> enabled;
        if (errorScreenOnAnyUncaughtObject) enabled.insert(feature_flags::FeatureFlagName::errorScreenOnAnyUncaughtObject);
        return std::make_shared<test::FixedFeatureFlags>(enabled);
      });
      ioc::setServiceLocator(services.buildServiceLocator());
    }
    startup::setAppShell(shell_);
    test::runTask(catcher_.initializeErrorCatching());
  }
  // Locator, shell and installed hooks outlive a fixture object, so each is reset here; otherwise
  // the next test would start with the state of this one.
  void TearDown() override {
    logging::ActionLogger::failAll();
    uninstallErrorCatching();
    startup::setAppShell(nullptr);
    ioc::setServiceLocator(nullptr);
  }

  // The null check must come first, as a shell without content has no object name to read. The
  // window must be visible too, so content that was set but not displayed does not count.
  bool errorScreenShown() const {
    return shell_->content() != nullptr && shell_->content()->objectName() == "unrecoverableStateApp" &&
           shell_->window()->isVisible();
  }
  // Waits for the report's log line and for its log-search events to be sent.
  test::LogCapture::Line awaitReport(const std::string& message, size_t events) {
    // EXPECT is used because the ASSERT macros only work in functions returning void.
    EXPECT_TRUE(capture_.waitFor(message)) << message;
    // The outcome of this wait is dropped, so missing events surface in the caller's own checks.
    // With events = 0 the condition holds at once.
    test::processEventsUntil([&] { return logSearch_->sent.size() >= events; }, std::chrono::seconds(2));
    // A missing report becomes an empty line, which fails the caller's comparisons instead of
    // dereferencing nothing.
    return capture_.find(message).value_or(test::LogCapture::Line{});
  }

  test::LogCapture capture_;
  std::shared_ptr<test::RecordingLogSearch> logSearch_ = std::make_shared<test::RecordingLogSearch>();
  std::shared_ptr<ui::QtAppShell> shell_ = std::make_shared<ui::QtAppShell>();
  ErrorCatcher catcher_{std::make_shared<ErrorReporter>()};
};

// The message is taken by value because the coroutine outlives the calling expression when nobody
// awaits it. The delay makes the throw happen after a suspension, outside the caller's stack.
QCoro::Task<void> failLater(std::string message) {
  co_await delay(std::chrono::milliseconds(1));
  throw DeviceGone(message);
}

// Each way an error can escape on the main worker or in a coroutine, nobody awaiting it.
TEST_F(ErrorCatchingTest, EveryUncaughtErrorIsLoggedAndSentButShowsNoScreen) {
  install();
  struct Escape {
    const char* name;
    std::function<void()> cause;
  };
  BroadcastSubject<int> subject;
  SubscriptionBag bag;
  bag.add(subject.stream().listen([](int) { throw DeviceGone("listener"); }));
  ReceivePort port;
  port.listen([](Message) { throw DeviceGone("port handler"); });
  const std::vector<Escape> escapes = {
      {"stream listener", [&] { subject.add(1); }},
      {"coroutine", [] { fireAndForget(failLater("coroutine")); }},
      {"port handler", [&] { port.sendPort().send(1); }},
      {"event handler", [] {
         // The event type decides the category: a mouse press counts as a runtime error, while
         // QEvent::Paint in the rendering test gives RENDERING_ERROR.
         ui::routeEventHandlerFailure(std::make_exception_ptr(DeviceGone("event handler")), QEvent::MouseButtonPress);
       }},
      {"foreign object", [] { reportUncaughtError(std::make_exception_ptr(std::runtime_error("plain"))); }},
  };
  // One cause runs at a time and the count must be exactly i + 1: 1 after the listener, 5 after
  // the foreign object. A duplicate report would push it past the awaited value.
  for (size_t i = 0; i < escapes.size(); ++i) {
    escapes[i].cause();
    ASSERT_TRUE(test::processEventsUntil([&] { return logSearch_->ofType("RUNTIME_ERROR").size() == i + 1; }))
        << escapes[i].name;
    EXPECT_EQ(logSearch_->ofType("RUNTIME_ERROR").back().message, kHookMessage) << escapes[i].name;
  }
  ASSERT_TRUE(capture_.waitFor(kHookMessage));
  // Log lines are captured separately from the events, so they need a wait of their own. The local
  // copy makes begin() and end() belong to the same container.
  test::processEventsUntil([&] {
    auto lines = capture_.lines();
    return std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.message == kHookMessage; }) ==
           static_cast<long>(escapes.size());
  });
  for (const auto& line : capture_.lines()) {
    if (line.message != kHookMessage) continue;
    EXPECT_EQ(line.level, logging::LogLevel::error);
    EXPECT_EQ(line.loggerName, "ErrorReporter");
  }
  EXPECT_TRUE(logSearch_->ofType("LOGS").empty()) << "no action ran, so no buffered lines";
  EXPECT_FALSE(logSearch_->ofType("RUNTIME_ERROR").front().correlationId.has_value());
  EXPECT_FALSE(errorScreenShown());
}

TEST_F(ErrorCatchingTest, ErrorOnAnotherWorkerIsReportedOnTheMainOne) {
  install();
  // The exception is raised on the spawned worker, while the wait below processes events on the
  // thread of the test.
  auto worker = Worker::spawn("failing", [] { Worker::reportError(std::make_exception_ptr(DeviceGone("off main"))); });
  ASSERT_TRUE(test::processEventsUntil([&] { return !logSearch_->ofType("RUNTIME_ERROR").empty(); }));
}

TEST_F(ErrorCatchingTest, GuardedFailureIsCriticalJoinsTheOpenActionAndShowsTheErrorScreen) {
  install();
  // The open action gives the crash something to join: its buffered lines are sent as LOGS under
  // the same correlation id.
  logging::ActionLogger::started(logging::LoggedAction::appInitialization, "App Initialization");
  test::runTask(catcher_.runGuarded([] { return failLater("database locked"); }));
  test::drainEvents();

  // Two events are due, APP_CRASHED and LOGS. DeviceGone is reported under the guarded message,
  // with UnrecoverableError in the formatted text.
  const auto line = awaitReport(kGuardedMessage, 2);
  EXPECT_EQ(line.level, logging::LogLevel::critical);
  EXPECT_NE(line.formatted.find("UnrecoverableError"), std::string::npos) << line.formatted;
  const auto crashes = logSearch_->ofType("APP_CRASHED");
  const auto logs = logSearch_->ofType("LOGS");
  ASSERT_EQ(crashes.size(), 1u);
  ASSERT_EQ(logs.size(), 1u);
  // Two empty optionals compare equal, so presence is checked before the ids are compared.
  EXPECT_TRUE(crashes[0].correlationId.has_value());
  EXPECT_EQ(crashes[0].correlationId, logs[0].correlationId);
  EXPECT_EQ(logs[0].lines.front(), "---------- Started App Initialization ----------");
  EXPECT_EQ(logs[0].lines.back(), "---------- All actions cancelled: An unhandled error has occurred ----------");
  EXPECT_TRUE(errorScreenShown());
  EXPECT_NE(shell_->content()->findChild<QWidget*>("errorNeedsRestart"), nullptr);
}

TEST_F(ErrorCatchingTest, GuardedBodyThatSucceedsReportsNothing) {
  install();
  test::runTask(catcher_.runGuarded([]() -> QCoro::Task<void> { co_return; }));
  // Pending events are processed first, so that a late report would still be seen by the checks
  // below.
  test::drainEvents();
  EXPECT_TRUE(logSearch_->sent.empty());
  EXPECT_FALSE(errorScreenShown());
}

TEST_F(ErrorCatchingTest, UnrecoverableErrorKeepsItsOwnMessage) {
  install();
  test::runTask(catcher_.runGuarded([]() -> QCoro::Task<void> {
    co_await delay(std::chrono::milliseconds(1));
    throw UnrecoverableError("configuration unreadable");
  }));
  awaitReport("configuration unreadable", 1);
  ASSERT_EQ(logSearch_->ofType("APP_CRASHED").size(), 1u);
  EXPECT_EQ(logSearch_->ofType("APP_CRASHED")[0].message, "configuration unreadable");
}

TEST_F(ErrorCatchingTest, RenderingFailuresAreErrorsWithTrimmedDescription) {
  install();
  // Three ways in, checked by index, so their order matters. Here the given description wins over
  // the exception's "overflow" and loses its trailing blanks and newline.
  reportRenderingFailure("RenderFlex overflowed  \n", std::make_exception_ptr(std::runtime_error("overflow")), "trace");
  // No description is passed on this path, so the exception's own text becomes the message.
  ui::routeEventHandlerFailure(std::make_exception_ptr(std::runtime_error("paint failed")), QEvent::Paint);
  qCritical("QPainter::begin: Paint device returned engine == 0");
  ASSERT_TRUE(test::processEventsUntil([&] { return logSearch_->ofType("RENDERING_ERROR").size() == 3; }));
  const auto rendering = logSearch_->ofType("RENDERING_ERROR");
  EXPECT_EQ(rendering[0].message, "RenderFlex overflowed");
  EXPECT_EQ(rendering[1].message, "paint failed");
  EXPECT_EQ(rendering[2].message, "QPainter::begin: Paint device returned engine == 0");
  EXPECT_EQ(awaitReport("RenderFlex overflowed", 3).level, logging::LogLevel::error);
  EXPECT_FALSE(errorScreenShown()) << "release builds show nothing for a rendering error";
  EXPECT_TRUE(logSearch_->ofType("RUNTIME_ERROR").empty());
}

TEST_F(ErrorCatchingTest, ErrorScreenForAnyErrorWhenTheFlagIsOn) {
  install(/*errorScreenOnAnyUncaughtObject=*/true);
  // Even an empty description with a null exception must bring up the screen once the flag is on.
  reportRenderingFailure("", nullptr, "");
  ASSERT_TRUE(test::processEventsUntil([&] { return errorScreenShown(); }));
}

TEST_F(ErrorCatchingTest, WithoutLocatorTheErrorIsStillLoggedAndNoScreenIsShown) {
  install(false, /*withLocator=*/false);
  test::runTask(catcher_.runGuarded([] { return failLater("early"); }));
  test::drainEvents();
  // Nothing can reach logSearch_ without a locator, so zero events are awaited and just the log
  // line counts.
  EXPECT_EQ(awaitReport(kGuardedMessage, 0).level, logging::LogLevel::critical);
  EXPECT_TRUE(capture_.waitFor("ServiceLocator not initialized"));
  EXPECT_FALSE(errorScreenShown());
}

TEST_F(ErrorCatchingTest, HalvexExceptionMessageIsTheLogLine) {
  ErrorReporter::reportToLogger(std::make_exception_ptr(DeviceGone("gateway unplugged")), "trace");
  // Without a message the log line falls back to the type name and its null fields, as checked at
  // the end.
  ErrorReporter::reportToLogger(std::make_exception_ptr(DeviceGone()), "trace");
  const auto withMessage = awaitReport("gateway unplugged", 0);
  EXPECT_EQ(withMessage.level, logging::LogLevel::error);
  EXPECT_TRUE(capture_.waitFor("DeviceGone(message: null, rootCause: null)"));
}

}  // namespace
}  // namespace halvex::error_catching
