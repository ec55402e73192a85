#include <gtest/gtest.h>

#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"
#include "ui/common/exit_app.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/screen_layout/screen_layout_model.h"
#include "ui_gallery/shell_stand_ins.h"

namespace halvex::ui {
namespace {

using feature_flags::FeatureFlagName;

// The equality operator is what lets the cubit recognise a repeated state: without it there would
// be nothing to compare {1} with {1} by.
struct Counter {
  int value = 0;
  bool operator==(const Counter&) const = default;
};

TEST(SafeCubitTest, DropsEmissionsAndCallbacksAfterCloseAndEqualStates) {
  SafeCubit<Counter> cubit(Counter{0});
  std::vector<int> seen;
  auto subscription = cubit.stream().listen([&](const Counter& c) { seen.push_back(c.value); });
  cubit.emitState({1});
  cubit.emitState({1});  // equal: not delivered again
  int calls = 0;
  cubit.callIfNotClosed([&] { ++calls; });
  // After this call neither a new state nor a guarded callback gets through: the state stays at 1
  // although {2} is emitted, and calls stays at 1 although a second callback is offered.
  cubit.close();
  cubit.emitState({2});
  cubit.callIfNotClosed([&] { ++calls; });
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(cubit.state().value, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(cubit.isClosed());
}

// Keeps one entry per request to show the version checker, true for a dialog and false for a
// route. The mobile field can be switched in the middle of a test to change how the next signal is
// handled.
class RecordingDelegate : public ScreenCubitDelegate {
public:
  void showVersionCheckerScreen(bool asDialog) override { shown.push_back(asDialog); }
  void dismissVersionCheckerScreen() override { ++dismissed; }
  bool isMobile() const override { return mobile; }
  std::vector<bool> shown;
  int dismissed = 0;
  bool mobile = false;
};

class ScreenCubitTest : public ::testing::Test {
protected:
  // Builds a new repository and a new cubit on each call, while the version checker stays the same
  // object for the whole test. The repository has to come first because the cubit takes it in its
  // constructor. The service collection is local and ends here; the flags pointer keeps the
  // repository alive.
  void start(env::AppKind kind = env::AppKind::release) {
    ioc::ServiceCollection services;
    flags = feature_flags::addFeatureFlagRepository(services, kind);
    cubit = std::make_shared<ScreenCubit>(flags, versions, makeTabs());
  }
  // Works on a copy of the current flags, swaps the feed entry for a new binary flag and sends the
  // whole map on the change stream. An entry is only replaced, not added: a map without the feed
  // flag would go out as it is.
  void publishFeedFlag(bool on) {
    feature_flags::FeatureFlagMap map = flags->featureFlags();
    for (auto& [name, flag] : map) {
      if (name == FeatureFlagName::feedEnabled) flag = std::make_shared<feature_flags::BinaryFeatureFlag>(name, on);
    }
    flags->changes().add(map);
  }
  // The handler is set through a free function and captures a local counter of the test by
  // reference, so it must not stay installed once the test body has ended.
  void TearDown() override { setExitAppHandler(nullptr); }

  std::shared_ptr<feature_flags::FeatureFlagRepositoryImpl> flags;
  std::shared_ptr<stand_ins::VersionChecker> versions = std::make_shared<stand_ins::VersionChecker>();
  std::shared_ptr<ScreenCubit> cubit;
};

std::vector<std::string> itemKeys(const ScreenLayoutModel& model) {
  std::vector<std::string> keys;
  for (const auto& item : model.items) keys.push_back(item.labelKey);
  return keys;
}

TEST_F(ScreenCubitTest, TheFeedItemFollowsTheFlagAtRunTimeAndTheStacksStay) {
  start(env::AppKind::release);
  auto model = screenLayoutModel(cubit->state(), NavigationState{}, false);
  EXPECT_EQ(itemKeys(model), (std::vector<std::string>{"home", "help", "settings", "manufacturingTool"}));
  // The reference is kept across the flag change on purpose: the route pushed here must still be
  // on the same stack after the feed item has appeared.
  auto& settingsStack = cubit->state().settingsTab()->navigator();
  settingsStack.pushNamed("/demo_mode_settings");

  publishFeedFlag(true);
  model = screenLayoutModel(cubit->state(), NavigationState{}, false);
  EXPECT_EQ(itemKeys(model), (std::vector<std::string>{"home", "feed", "help", "settings", "manufacturingTool"}));
  EXPECT_EQ(model.items[1].iconCodePoint, 59661u);
  EXPECT_EQ(settingsStack.routeNames(), (std::vector<std::string>{"/", "/demo_mode_settings"}));

  // The feed tab current and the flag turned off: no item is selected.
  cubit->setTab(cubit->state().feedTab());
  publishFeedFlag(false);
  // The feed tab is still the current one but has no item in the list, so there is no index to
  // report and -1 stands for "none".
  EXPECT_EQ(screenLayoutModel(cubit->state(), NavigationState{}, false).selectedIndex, -1);
}

TEST_F(ScreenCubitTest, HeadersBelongToTheirTab) {
  start();
  auto title = std::make_shared<const HeaderTitleContent>(HeaderTitleContent{"Settings", ""});
  cubit->setTab(cubit->state().settingsTab());
  // Writes to the header of the current tab, here settings. The state's headerState shows the
  // current tab's header, so the title disappears on home and is back after returning to settings.
  cubit->setMobileLeftWidget(title);
  cubit->setTab(cubit->state().homeTab());
  EXPECT_EQ(cubit->state().headerState.mobileLeftWidget, nullptr);
  cubit->setTab(cubit->state().settingsTab());
  EXPECT_EQ(cubit->state().headerState.mobileLeftWidget, title);
  cubit->setMobileLeftWidget(nullptr);
  EXPECT_EQ(cubit->headerStateOf(cubit->state().settingsTab()).mobileLeftWidget, nullptr);
}

// One case: the tab, the three conditions that influence the right side of the header, and whether
// the connect button is expected.
struct RightElementRow {
  const char* name;
  TabKind tab;
  bool buttonOnHome;
  bool disabled;
  bool ownButton;
  bool expectConnectDevice;
};

TEST_F(ScreenCubitTest, HeaderRightElementRules) {
  const RightElementRow rows[] = {
      {"home without the button", TabKind::home, false, false, false, false},
      {"home with a device view open", TabKind::home, true, false, false, true},
      {"another tab", TabKind::help, false, false, false, true},
      {"navigation disabled", TabKind::help, false, true, false, false},
      {"the tab's own button", TabKind::settings, false, false, true, false},
      {"the version-checker tab", TabKind::versionChecker, true, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh cubit, so a header button or a visibility setting from the row before
    // cannot leak into the next one.
    start();
    cubit->setTab(cubit->state().tabOf(row.tab));
    cubit->setConnectDeviceButtonVisibleOnHomeTab(row.buttonOnHome);
    HeaderButtonPtr own;
    if (row.ownButton) {
      own = std::make_shared<const HeaderButtonContent>(HeaderButtonContent{"Save", 0, {}});
      cubit->setTabletRightButton(own);
    }
    const auto model = screenLayoutModel(cubit->state(), NavigationState{true, row.disabled}, false);
    // Home shows the button only when asked to, while help shows it without asking. Disabled
    // navigation, a button of the tab's own and the version-checker tab each suppress it, the last
    // one even with buttonOnHome set.
    EXPECT_EQ(model.connectDeviceButton, row.expectConnectDevice);
    EXPECT_EQ(model.ownTabletRight, own);
  }
}

TEST_F(ScreenCubitTest, TheVersionCheckerTabDisablesTheNavigationAndHidesItOnMobile) {
  start();
  cubit->setTab(cubit->state().versionCheckerTab());
  auto wide = screenLayoutModel(cubit->state(), NavigationState{}, false);
  // The last argument selects the mobile layout. The navigation is disabled by the tab itself,
  // since the NavigationState passed in is a default one; being hidden is added only on mobile.
  auto mobile = screenLayoutModel(cubit->state(), NavigationState{}, true);
  EXPECT_TRUE(wide.navigationDisabled);
  EXPECT_TRUE(wide.navigationShown);
  EXPECT_FALSE(mobile.navigationShown);
  EXPECT_FALSE(wide.connectDeviceButton);
}

TEST_F(ScreenCubitTest, VersionSignalsGoToTheDelegateAsDialogOrRoute) {
  start();
  versions->states.add(cloud::AppVersionCheckerState::updateRequired);  // no delegate yet: ignored
  RecordingDelegate delegate;
  cubit->setDelegate(&delegate);
  // upToDate shows nothing. updateAvailable arrives while mobile is false and gives a dialog
  // (true); updateRequired arrives after the switch to mobile and gives a route (false). The
  // signal sent before the delegate was set is not delivered later, so two entries remain.
  versions->states.add(cloud::AppVersionCheckerState::upToDate);
  versions->states.add(cloud::AppVersionCheckerState::updateAvailable);
  delegate.mobile = true;
  versions->states.add(cloud::AppVersionCheckerState::updateRequired);
  EXPECT_EQ(delegate.shown, (std::vector<bool>{true, false}));

  versions->actions.add(cloud::AppVersionUpdateActions::skip);  // mobile: the page handles it
  delegate.mobile = false;
  versions->actions.add(cloud::AppVersionUpdateActions::skip);
  versions->actions.add(cloud::AppVersionUpdateActions::update);
  // Of the three actions only the skip on the wide layout dismisses the screen: the mobile skip is
  // left to the page, and update does not dismiss anything.
  EXPECT_EQ(delegate.dismissed, 1);

  int exits = 0;
  setExitAppHandler([&] { ++exits; });
  versions->actions.add(cloud::AppVersionUpdateActions::exit);
  EXPECT_EQ(exits, 1);
  // With the delegate gone an exit action no longer reaches the exit handler, so the count stays
  // at 1.
  cubit->setDelegate(nullptr);
  versions->actions.add(cloud::AppVersionUpdateActions::exit);
  EXPECT_EQ(exits, 1);
}

// Notes whether the button was locked at the moment this closer ran. The name and the cubit are
// taken by value, so the coroutine owns them; the list is only pointed to and must outlive the
// task.
QCoro::Task<void> recordClose(std::vector<std::string>* calls, std::string name, std::shared_ptr<ScreenCubit> cubit) {
  calls->push_back(name + (cubit->state().connectDeviceButtonVisibilityCanBeChanged ? " unlocked" : " locked"));
  co_return;
}

TEST_F(ScreenCubitTest, ConnectDeviceResetReturnsEveryTabAndLocksTheButtonUntilTheGatewaysAreClosed) {
  start();
  auto home = cubit->state().homeTab();
  home->navigator().pushNamed("/read_device");
  home->navigator().pushNamed("/device_view");
  cubit->state().settingsTab()->navigator().pushNamed("/usb_gateway_settings");
  cubit->setTab(cubit->state().helpTab());
  cubit->setMobileLeftWidget(std::make_shared<const HeaderTitleContent>(HeaderTitleContent{"Help", ""}));
  cubit->setConnectDeviceButtonVisibleOnHomeTab(true);

  std::vector<std::string> calls;
  std::vector<std::function<QCoro::Task<void>()>> closers = {
      [&] { return recordClose(&calls, "ble", cubit); }, [&] { return recordClose(&calls, "usb", cubit); }};
  // By the time the task is returned the button is already hidden and locked, although the reset
  // itself is finished only by runTask() below. That is why the attempt to show it again has no
  // effect.
  auto reset = connectDeviceReset(cubit, closers);
  // While the gateways close, screens cannot show the button again.
  cubit->setConnectDeviceButtonVisibleOnHomeTab(true);
  EXPECT_FALSE(cubit->state().connectDeviceButtonVisibleOnHomeTab);
  test::runTask(std::move(reset));

  EXPECT_EQ(cubit->state().tab, home);
  EXPECT_EQ(home->navigator().routeNames(), std::vector<std::string>{"/"});
  EXPECT_EQ(cubit->state().settingsTab()->navigator().routeNames(), std::vector<std::string>{"/"});
  // The closers run in the order of the list and both see the lock; it is lifted only afterwards,
  // as the next check shows.
  EXPECT_EQ(calls, (std::vector<std::string>{"ble locked", "usb locked"}));
  EXPECT_TRUE(cubit->state().connectDeviceButtonVisibilityCanBeChanged);
  EXPECT_EQ(cubit->headerStateOf(home).mobileLeftWidget, nullptr);
}

TEST_F(ScreenCubitTest, TheBackActionReachesOnlyTheVisibleTab) {
  start();
  auto help = cubit->state().helpTab();
  auto home = cubit->state().homeTab();
  home->navigator().pushNamed("/device_view");
  // The call is ignored because home is the current tab. Otherwise a stack in the background could
  // react to a back action meant for the visible one.
  handleBackAction(*cubit, help->navigator());  // help is not visible
  EXPECT_EQ(cubit->state().tab, home);
  handleBackAction(*cubit, home->navigator());
  EXPECT_EQ(home->navigator().routeNames(), std::vector<std::string>{"/"});
  handleBackAction(*cubit, home->navigator());  // home at its start: nothing
  EXPECT_EQ(cubit->state().tab, home);
  cubit->setTab(help);
  // Help is visible and at its first route, so there is nothing to pop and the action leads to the
  // home tab instead.
  handleBackAction(*cubit, help->navigator());
  EXPECT_EQ(cubit->state().tab, home);
}

TEST_F(ScreenCubitTest, CloseStopsFollowingTheStreams) {
  start();
  RecordingDelegate delegate;
  cubit->setDelegate(&delegate);
  // The delegate stays set, so the empty list below shows that closing ended the version stream
  // and not that there was no one to tell.
  cubit->close();
  versions->states.add(cloud::AppVersionCheckerState::updateRequired);
  publishFeedFlag(true);
  EXPECT_TRUE(delegate.shown.empty());
  EXPECT_FALSE(cubit->state().feedTabVisible);
}

}  // namespace
}  // namespace halvex::ui
