/*
 * Checks how a run of quick taps switches debug mode on and how the debug card then follows the
 * settings. The fixture builds a service on the settings repository, puts a cubit on top of it,
 * and replaces the clock with one that moves only when a test moves it. Taps reach the cubit's
 * counter either by direct calls or through mouse events on the version card, whose callback calls
 * the same method. Outcomes are read from the cubit's state, from the service for what was stored,
 * and from the widgets once the event loop has run.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/clock.h"
#include "shared/async/tasks.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "ui/settings/debug_settings_card.h"
#include "ui/settings/settings_screen.h"

namespace halvex::test {
namespace {

// The logging switches stand still: these tests are about the settings.
class NoSwitch final : public logging::LogToFilesUseCase, public logging::LogToSystemConsoleUseCase {
public:
  QCoro::Task<void> enable() override { co_return; }
  QCoro::Task<void> disable() override { co_return; }
  QCoro::Task<std::string> getFilePath() override { co_return ""; }
  QCoro::Task<std::string> readLogFile() override { co_return ""; }
};

class DebugSettingsTest : public SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); });
    ioc::ServiceCollection flagServices;
    auto noSwitch = std::make_shared<NoSwitch>();
    // The repository comes from the locator, so buildLocator has to run first. One NoSwitch object
    // fills both logging roles.
    service = settings::DebugSettingsServiceFactory::create(
        ioc::serviceLocator()->get<settings::SettingsRepository>(), noSwitch, noSwitch,
        feature_flags::addFeatureFlagRepository(flagServices, env::AppKind::release));
    cubit = std::make_shared<ui::DebugSettingsCubit>(service);
    runTask(cubit->setDebugSettings());
  }
  void TearDown() override {
    // The members outlive TearDown, so the cubit is closed explicitly before the base fixture is
    // taken down.
    cubit->close();
    SettingsFixture::TearDown();
  }
  // The clock also moves after the last tap. Four taps 400 ms apart fall at 0, 400, 800 and 1200
  // ms, and the clock is left at 1600 ms.
  void taps(int count, std::chrono::milliseconds apart) {
    for (int i = 0; i < count; ++i) {
      runTask(cubit->incrementDebugModeEnablerClickCounter());
      clock.advance(apart);
    }
  }

  // Starts 1000 hours after the epoch, so a default time point can't pass for a recent tap.
  ManualClock clock{Clock::TimePoint{} + std::chrono::hours(1000)};
  // Must stay below the clock: it is built from it and destroyed before it.
  ScopedClockOverride overrideClock{clock};
  std::shared_ptr<settings::DebugSettingsService> service;
  std::shared_ptr<ui::DebugSettingsCubit> cubit;
};

TEST_F(DebugSettingsTest, FiveTapsWithinTwoSecondsOfTheFirstSwitchDebugModeOn) {
  taps(4, std::chrono::milliseconds(400));  // the fourth at 1.2 s
  EXPECT_FALSE(cubit->state().debugMode);
  // The clock already stands at 1.6 s here, so 900 ms more make the 2.5 s.
  clock.set(clock.now() + std::chrono::milliseconds(900));  // 2.5 s after the first
  taps(1, {});
  EXPECT_FALSE(cubit->state().debugMode) << "the fifth tap came too late: it starts a new series";
  // The late tap is the first of the new series. These four follow it by 0, 300, 600 and 900 ms,
  // so five taps fall within 0.9 s.
  taps(4, std::chrono::milliseconds(300));
  EXPECT_TRUE(cubit->state().debugMode);
  EXPECT_TRUE(runTask(service->getDebugMode())) << "stored";
}

// Taps on the version card at the pace people tap, through the window's own handling of the
// pointer, where two taps close together make a double click.
TEST_F(DebugSettingsTest, FiveTapsOnTheVersionCardAtAUsersPaceSwitchDebugModeOn) {
  // Kept outside the loop so that event times keep rising from one pace to the next.
  int timestamp = 100000;
  // Even at the slowest pace the fifth tap comes 4 × 450 = 1800 ms after the first, still inside
  // the two seconds.
  for (const int apart : {120, 250, 350, 400, 450}) {
    SCOPED_TRACE(std::to_string(apart) + " ms apart");
    // The previous pace left debug mode on; without this reset the wait below would succeed at
    // once.
    runTask(cubit->setDebugMode(false));
    QWidget window;
    window.resize(400, 200);
    auto* card = new ui::AppVersionCard(ui_library::Theme::light(), *l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                                        "Halvex Ovrella", "6.10.8+2043",
                                        [this] { fireAndForget(cubit->incrementDebugModeEnablerClickCounter()); }, &window);
    card->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    const QPoint at(200, 40);
    const QPointF global = handle->mapToGlobal(QPointF(at));
    for (int tap = 0; tap < 5; ++tap) {
      // Qt tells double clicks by the event timestamp, while the cubit's series runs on the manual
      // clock, so both advance by the same step.
      timestamp += apart;
      qt_handleMouseEvent(handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, timestamp);
      qt_handleMouseEvent(handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, timestamp + 50);
      drainEvents();
      clock.advance(std::chrono::milliseconds(apart));
    }
    EXPECT_TRUE(processEventsUntil([&] { return cubit->state().debugMode; }, std::chrono::seconds(2)));
    // Five seconds on both time scales keep the last tap of this pace out of the next pace's
    // series.
    timestamp += 5000;
    clock.advance(std::chrono::seconds(5));
  }
}

TEST_F(DebugSettingsTest, TheCardShowsOnlyInDebugModeAndLogToFilesGatesShowLogOnErrors) {
  QWidget window;
  auto* card = new ui::DebugSettingsCard(ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                                         cubit, &window);
  window.show();
  // Asks whether the card itself is hidden inside the window, whatever the state of the window on
  // screen.
  EXPECT_FALSE(card->isVisibleTo(&window));
  taps(5, std::chrono::milliseconds(100));
  drainEvents();
  EXPECT_TRUE(card->isVisibleTo(&window));
  ASSERT_NE(card->switchOf("Log to files"), nullptr);
  EXPECT_EQ(card->switchOf("Log to Android Log"), nullptr) << "no system log on the desktop";
  runTask(cubit->setLogToFile(true));
  runTask(cubit->setShowLogOnErrors(true));
  ASSERT_NE(card->switchOf("Show log on errors"), nullptr);
  runTask(cubit->setLogToFile(false));
  EXPECT_EQ(card->switchOf("Show log on errors"), nullptr);
  EXPECT_FALSE(runTask(service->getShowLogOnErrors()));
  // The switch comes back, but off: the earlier choice was cleared with file logging and is not
  // restored.
  runTask(cubit->setLogToFile(true));
  ASSERT_NE(card->switchOf("Show log on errors"), nullptr);
  EXPECT_FALSE(card->switchOf("Show log on errors")->value());
  // Debug mode off from its own switch hides the card.
  QTest::mouseClick(card->switchOf("Debug mode"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().debugMode; }));
  drainEvents();
  EXPECT_FALSE(card->isVisibleTo(&window));
}

}  // namespace
}  // namespace halvex::test
