/*
 * Tests how MainCubit gathers stored settings, bus master notices and error logs into one state,
 * and how bannersOf() derives the banners from that state. Settings pass through the repository
 * and are awaited on the event loop, while the bus master and error log objects report directly
 * and are checked at once. The fixture owns these sources and each test makes its own cubit, so
 * settings can be stored before the cubit exists.
 */
#include <gtest/gtest.h>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "ui/main/main_cubit.h"

namespace halvex::ui {
namespace {

using test::runTask;

// One object fills both logging roles, so turning on debug mode in a test starts neither file nor
// console logging.
class NoSwitch : public logging::LogToFilesUseCase, public logging::LogToSystemConsoleUseCase {
public:
  QCoro::Task<void> enable() override { co_return; }
  QCoro::Task<void> disable() override { co_return; }
  QCoro::Task<std::string> getFilePath() override { co_return ""; }
  QCoro::Task<std::string> readLogFile() override { co_return ""; }
};

class MainCubitTest : public test::SettingsFixture {
protected:
  void SetUp() override {
    // The locator has to be built first, because the debug service and the general settings below
    // are taken from it.
    buildLocator([](ioc::ServiceCollection& s) {
      settings::addSettingsRepository(s);
      settings::addGeneralSettingsServices(s);
    });
    ioc::ServiceCollection flagServices;
    auto flags = feature_flags::addFeatureFlagRepository(flagServices, env::AppKind::dev);
    auto noSwitch = std::make_shared<NoSwitch>();
    debug = settings::DebugSettingsServiceFactory::create(ioc::serviceLocator()->get<settings::SettingsRepository>(),
                                                          noSwitch, noSwitch, flags);
    general = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  }
  std::shared_ptr<MainCubit> makeCubit() {
    return std::make_shared<MainCubit>(debug, errorLogs, busMaster, general);
  }

  std::shared_ptr<settings::DebugSettingsService> debug;
  std::shared_ptr<settings::GeneralSettingsServices> general;
  std::shared_ptr<ErrorLogHandlerImpl> errorLogs = std::make_shared<ErrorLogHandlerImpl>();
  std::shared_ptr<usb::ExternalQvBusMasterListenerImpl> busMaster = std::make_shared<usb::ExternalQvBusMasterListenerImpl>();
};

TEST_F(MainCubitTest, FollowsTheStoredSettingsAndTheirChanges) {
  runTask(general->setDemoModeEnabled(true));
  auto cubit = makeCubit();
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().demoModeEnabled; }));
  EXPECT_FALSE(cubit->state().debugModeEnabled);

  // Demo mode was stored before the cubit was made; this change comes while it runs, so both the
  // first read and the following are covered.
  runTask(debug->setDebugMode(true));
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().debugModeEnabled; }));
  busMaster->onExternalQvBusMasterActiveChanged(true);
  EXPECT_TRUE(cubit->state().externalQvBusMasterActive);
  errorLogs->reportErrorLog("Read failed", "line 1");
  ASSERT_TRUE(cubit->state().errorLogs.has_value());
  EXPECT_EQ(cubit->state().errorLogs->logsOnErrorLogScreen, "line 1");

  cubit->close();
  busMaster->onExternalQvBusMasterActiveChanged(false);
  // Still true, the value from before close(): the later notice of false must not reach the state.
  EXPECT_TRUE(cubit->state().externalQvBusMasterActive);
}

TEST_F(MainCubitTest, TheBannerIsRemovedOnlyInExpertDemoMode) {
  runTask(general->setDemoModeEnabled(true));
  runTask(general->setRemoveDemoModeBanner(true));  // ignored while expert demo mode is off
  auto cubit = makeCubit();
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().demoModeEnabled; }));
  // Gives a wrongly accepted flag time to arrive; without the drain the check for false could pass
  // too early.
  test::drainEvents();
  EXPECT_FALSE(cubit->state().removeDemoModeBanner);
  runTask(general->setExpertDemoModeEnabled(true));
  // Set again because the request made above was ignored, not kept for later.
  runTask(general->setRemoveDemoModeBanner(true));
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().removeDemoModeBanner; }));
  EXPECT_TRUE(bannersOf(cubit->state()).empty());
}

TEST(BannersTest, CornersCurveWhereNoNeighbourIs) {
  struct Row {
    bool demo, removeBanner, debug;
    std::vector<BannerModel> expected;
  };
  // The third and fourth values are the curved sides. A banner alone has both; side by side, DEMO
  // keeps the first and DEBUG the second, so the edge where they meet stays straight.
  const BannerModel demoAlone{"DEMO", 0xFF437FA3, true, true, false};
  const BannerModel demoBeside{"DEMO", 0xFF437FA3, true, false, false};
  const BannerModel debugAlone{"DEBUG", 0xFF9747FF, true, true, true};
  const BannerModel debugBeside{"DEBUG", 0xFF9747FF, false, true, true};
  // In the last row demo mode is on but its banner is removed, so it is no neighbour and DEBUG
  // curves on both sides. bannersOf() takes the removal flag as it stands; the expert mode
  // condition is applied before the flag reaches the state.
  const Row rows[] = {
      {false, false, false, {}},
      {true, false, false, {demoAlone}},
      {false, false, true, {debugAlone}},
      {true, false, true, {demoBeside, debugBeside}},
      {true, true, true, {debugAlone}},
  };
  for (const auto& row : rows) {
    MainState state;
    state.demoModeEnabled = row.demo;
    state.removeDemoModeBanner = row.removeBanner;
    state.debugModeEnabled = row.debug;
    EXPECT_EQ(bannersOf(state), row.expected);
  }
}

}  // namespace
}  // namespace halvex::ui
