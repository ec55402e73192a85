/*
 * Checks that five quick taps on the hint open the expert options of demo mode and that leaving
 * demo mode clears them. Hint taps go straight to the cubit on a manual clock, while the demo
 * switch is clicked in the page. Results are read from the cubit's state, the page's widgets and
 * the stored settings.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/clock.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "ui/settings/demo_mode_settings.h"

namespace halvex::test {
namespace {

// The demo-mode page on the real general settings in a temporary home.
class DemoModeSettingsTest : public SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) {
      settings::addSettingsRepository(s);
      settings::addGeneralSettingsServices(s);
    });
    settings = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
    // Stored before the cubit and page exist, so the page opens with demo mode on. With it off
    // there is no hint, and the wait at the end of SetUp would fail.
    runTask(settings->setDemoModeEnabled(true));
    cubit = std::make_shared<ui::DemoModeSettingsCubit>(settings);
    page = new ui::DemoModeSettingsWidget(ui_library::Theme::light(),
                                          l10n::lookupAppLocalizations(l10n::Locale::parse("en")), cubit, [] {}, &window);
    window.resize(700, 900);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return page->hint() != nullptr; }));
  }
  // The clock moves on after the last tap as well, which counts towards the pause before the next
  // call.
  void tapHint(int times, std::chrono::milliseconds apart) {
    for (int i = 0; i < times; ++i) {
      cubit->onHintTextTapped();
      clock.advance(apart);
    }
    drainEvents();
  }
  bool stored(QCoro::Task<bool> reading) { return runTask(std::move(reading)); }

  ManualClock clock{Clock::TimePoint{} + std::chrono::hours(1000)};
  ScopedClockOverride overrideClock{clock};
  std::shared_ptr<settings::GeneralSettingsServices> settings;
  std::shared_ptr<ui::DemoModeSettingsCubit> cubit;
  // Declared after the cubit, so the window and its child page are destroyed while the fixture
  // still holds the cubit.
  QWidget window;
  ui::DemoModeSettingsWidget* page = nullptr;
};

TEST_F(DemoModeSettingsTest, FiveTapsEachWithinASecondSwitchExpertModeOn) {
  tapHint(4, std::chrono::milliseconds(500));
  // The helper has already gone 500 ms past the fourth tap; 700 more make the 1.2 s.
  clock.advance(std::chrono::milliseconds(700));  // 1.2 s after the fourth tap
  tapHint(1, {});
  EXPECT_EQ(cubit->state().numberOfTapsOnHintText, 1) << "the pause started a new count";
  EXPECT_EQ(page->expertCard(), nullptr);
  // With the late tap the series lasts 1.5 s, so the limit of one second applies to the gap
  // between taps, not to the whole series.
  tapHint(4, std::chrono::milliseconds(500));
  ASSERT_NE(page->expertCard(), nullptr);
  EXPECT_TRUE(stored(settings->getExpertDemoModeEnabled()));
  tapHint(5, std::chrono::milliseconds(100));
  EXPECT_EQ(cubit->state().numberOfTapsOnHintText, 0) << "taps change nothing while expert mode is on";
}

TEST_F(DemoModeSettingsTest, DemoModeOffTurnsEveryExpertOptionOff) {
  tapHint(5, std::chrono::milliseconds(200));
  // Switched on first, so that the false values read below show the effect of leaving demo mode.
  cubit->toggleRemoveBanner(true);
  cubit->toggleEnableWorkflows(true);
  drainEvents();
  QTest::mouseClick(page->demoSwitch(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !stored(settings->getDemoModeEnabled()); }));
  drainEvents();
  EXPECT_FALSE(stored(settings->getExpertDemoModeEnabled()));
  EXPECT_FALSE(stored(settings->getRemoveDemoModeBanner()));
  EXPECT_FALSE(stored(settings->getEnableWorkflowsForDemoMode()));
  EXPECT_EQ(page->hint(), nullptr);
  // On again: the hint, and the expert options stay off.
  QTest::mouseClick(page->demoSwitch(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return page->hint() != nullptr; }));
  EXPECT_EQ(page->expertCard(), nullptr);
  // An option not yet set counts as off.
  EXPECT_FALSE(cubit->state().removeBanner.value_or(false));
}

}  // namespace
}  // namespace halvex::test
