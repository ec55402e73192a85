#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "application/device_connection/connection_holders.h"

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/headers/responsive_header.h"
#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"
#include "ui/main/main_screen.h"
#include "ui/screen_layout/screen_layout_view.h"
#include "ui/shell_views/shell_view_support.h"

namespace halvex::ui {
namespace {

using test::MainScreenHarness;

// 480 and 481 are the two sides of the switch: 480 still gets the bar and the mobile header, 481
// already the responsive header and no bar. The larger widths show that nothing switches back
// further up.
TEST(MainScreenTest, MobileBarBelow481HeaderFromThereAndTheFeedItemFollowsItsFlag) {
  struct Row {
    int width;
    bool mobile;
  };
  for (const Row& row : {Row{480, true}, Row{481, false}, Row{800, false}, Row{1024, false}, Row{1700, false}}) {
    SCOPED_TRACE(row.width);
    MainScreenHarness h(row.width);
    auto* layout = h.mainScreen->layoutView();
    EXPECT_EQ(layout->isMobileLayout(), row.mobile);
    EXPECT_EQ(layout->bottomBar() != nullptr, row.mobile);
    EXPECT_EQ(qobject_cast<ui_library::MobileHeader*>(layout->header()) != nullptr, row.mobile);
    EXPECT_EQ(qobject_cast<ui_library::ResponsiveHeader*>(layout->header()) != nullptr, !row.mobile);
    EXPECT_EQ(layout->model().items.size(), 4u);
    // The harness starts as a release app with the feed off, which gives four items. Switched on,
    // the feed becomes the second item, so the count is five and index 1 is the feed. The layout
    // view is fetched again here, so these checks do not rely on the old pointer surviving the
    // change.
    h.setFeedFlag(true);
    EXPECT_EQ(h.mainScreen->layoutView()->model().items.size(), 5u);
    EXPECT_EQ(h.mainScreen->layoutView()->model().items[1].labelKey, "feed");
  }
}

TEST(MainScreenTest, ResizingAcross481SwitchesBetweenBarAndHeader) {
  MainScreenHarness h(1024);
  EXPECT_FALSE(h.mainScreen->layoutView()->isMobileLayout());
  h.resize(400);
  EXPECT_TRUE(h.mainScreen->layoutView()->isMobileLayout());
  ASSERT_NE(h.mainScreen->layoutView()->bottomBar(), nullptr);
  h.resize(1024);
  EXPECT_EQ(h.mainScreen->layoutView()->bottomBar(), nullptr);
}

TEST(MainScreenTest, ATabChangeLeavesOneHeaderInTheWindowAtOnce) {
  for (int width : {400, 1024}) {
    SCOPED_TRACE(width);
    MainScreenHarness h(width);
    // No drainEvents follows. An old header that was merely handed to deleteLater would still be a
    // child of the layout here and would make the count 2.
    h.screen->setTab(h.screen->state().helpTab());
    // Before the event loop turns: the old header must not be drawn below the new one.
    auto* layout = h.mainScreen->layoutView();
    int headers = 0;
    // findChildren searches the whole subtree, so the parent check limits the count to headers
    // placed directly in the layout. A header inside a page would not count.
    for (auto* w : layout->findChildren<QWidget*>()) {
      if ((qobject_cast<ui_library::MobileHeader*>(w) || qobject_cast<ui_library::ResponsiveHeader*>(w)) &&
          w->parentWidget() == layout)
        ++headers;
    }
    EXPECT_EQ(headers, 1);
  }
}

TEST(MainScreenTest, TappingABottomBarItemShowsThatTabsStack) {
  MainScreenHarness h(400);
  auto* bar = qobject_cast<ui_library::MobileNavigationBar*>(h.mainScreen->layoutView()->bottomBar());
  ASSERT_NE(bar, nullptr);
  // Entry 1 is help only while the feed is off; with the feed on, index 1 is the feed item. Both
  // the tab state and the shown page are checked afterwards, since the tap has to change the first
  // and the second has to follow it.
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->entryRect(1).center());  // help
  test::drainEvents();
  EXPECT_EQ(h.screen->state().tab->kind(), TabKind::help);
  EXPECT_EQ(h.mainScreen->shownTabPage(), h.mainScreen->navigatorOf(TabKind::help));
}

TEST(MainScreenTest, RoutesPushAndPopOnTheTabsOwnStack) {
  MainScreenHarness h(1024);
  auto* home = h.mainScreen->navigatorOf(TabKind::home);
  // The stack belongs to the tab's state, while home is the widget that mirrors it. Pages follow a
  // push or pop once events are drained: the root page "/" plus the pushed route gives a count of
  // 2, and the pop brings it back to 1.
  auto& stack = h.screen->state().homeTab()->navigator();
  stack.pushNamed("/device_view", {std::string("connector")});
  test::drainEvents();
  EXPECT_EQ(home->count(), 2);
  EXPECT_EQ(home->topPage()->property("routeName").toString(), "/device_view");
  // Another tab and back: the stack is as it was.
  h.screen->setTab(h.screen->state().settingsTab());
  h.screen->setTab(h.screen->state().homeTab());
  EXPECT_EQ(home->topPage()->property("routeName").toString(), "/device_view");
  stack.pop();
  test::drainEvents();
  EXPECT_EQ(home->count(), 1);
  EXPECT_EQ(home->topPage()->property("routeName").toString(), "/");
}

TEST(MainScreenTest, TheFeedTabSwitchedOffShowsTheHomeStack) {
  // As a dev app the harness shows the feed stack without a call to setFeedFlag(true), unlike the
  // release default used by the other tests.
  MainScreenHarness h(1024, env::AppKind::dev);
  h.screen->setTab(h.screen->state().feedTab());
  EXPECT_EQ(h.mainScreen->shownTabPage(), h.mainScreen->navigatorOf(TabKind::feed));
  h.setFeedFlag(false);
  EXPECT_EQ(h.mainScreen->shownTabPage(), h.mainScreen->navigatorOf(TabKind::home));
  // The home stack fills the page, yet -1 means that no item is marked as selected, not even home.
  EXPECT_EQ(h.mainScreen->layoutView()->model().selectedIndex, -1);
}

TEST(MainScreenTest, DemoAndDebugBannersSitTopRightWithTheirCorners) {
  MainScreenHarness h(1024);
  EXPECT_TRUE(h.mainScreen->banners().empty());
  h.setMain([](MainState& s) { s.demoModeEnabled = true; });
  ASSERT_EQ(h.mainScreen->banners().size(), 1u);
  // A banner standing alone has its bottom right corner curved. Once the debug banner joins on its
  // right, the two corners that meet are square.
  EXPECT_TRUE(h.mainScreen->banners()[0]->model().curvedBottomRight);

  h.setMain([](MainState& s) { s.debugModeEnabled = true; });
  auto banners = h.mainScreen->banners();
  ASSERT_EQ(banners.size(), 2u);
  QWidget* demo = banners[0];
  QWidget* debug = banners[1];
  EXPECT_EQ(banners[0]->model().text, "DEMO");
  EXPECT_FALSE(banners[0]->model().curvedBottomRight);
  EXPECT_FALSE(banners[1]->model().curvedBottomLeft);
  const QPoint demoAt = demo->mapTo(h.mainScreen, QPoint(0, 0));
  const QPoint debugAt = debug->mapTo(h.mainScreen, QPoint(0, 0));
  EXPECT_EQ(demoAt.y(), 0);
  // The banners stand 48 apart and the right one ends 16 before the screen's edge. On a screen
  // 1024 wide, debug starts at 1024 - 16 - 48 = 960 and demo at 912.
  EXPECT_EQ(debugAt.x(), demoAt.x() + 48);
  EXPECT_EQ(debugAt.x() + 48, h.mainScreen->width() - 16);
  QTest::mouseClick(debug, Qt::LeftButton);
  EXPECT_EQ(h.statisticsToggles, 1);

  // Demo mode itself stays enabled, because setMain edits a copy of the current state. Only the
  // banner goes, and debug moves up to index 0.
  h.setMain([](MainState& s) { s.removeDemoModeBanner = true; });
  ASSERT_EQ(h.mainScreen->banners().size(), 1u);
  EXPECT_EQ(h.mainScreen->banners()[0]->model().text, "DEBUG");
}

TEST(MainScreenTest, TheBusMasterToastShowsOnlyOnAChangeAwayFromHome) {
  MainScreenHarness h(1024);
  h.setMain([](MainState& s) { s.externalQvBusMasterActive = true; });  // on home: no toast
  EXPECT_EQ(h.mainScreen->toast(), nullptr);
  h.screen->setTab(h.screen->state().settingsTab());  // a tab change alone shows nothing
  test::drainEvents();
  EXPECT_EQ(h.mainScreen->toast(), nullptr);
  // The flag is still true from the first step, so it has to drop to false before setting it to
  // true counts as a change. This time the settings tab is open, so the toast appears.
  h.setMain([](MainState& s) { s.externalQvBusMasterActive = false; });
  h.setMain([](MainState& s) { s.externalQvBusMasterActive = true; });
  auto* toast = h.mainScreen->toast();
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(test::shownTexts(toast).contains("External QV-Master active, app cannot be used"));

  ui_library::HalvexButton* showError = nullptr;
  // The loop keeps the last primary button found in the toast; the assertion after it catches a
  // toast that has none.
  for (auto* button : toast->findChildren<ui_library::PrimaryButton*>()) showError = button;
  ASSERT_NE(showError, nullptr);
  QTest::mouseClick(showError, Qt::LeftButton);
  test::drainEvents();
  EXPECT_EQ(h.screen->state().tab->kind(), TabKind::home);
  EXPECT_EQ(h.mainScreen->toast(), nullptr);
}

TEST(MainScreenTest, AVersionSignalOpensOneDialogOnWideWindowsAndTheRouteOnMobile) {
  MainScreenHarness h(1024);
  h.versions->states.add(cloud::AppVersionCheckerState::updateRequired);
  // The same signal a second time, with the first dialog still open, must not stack another dialog
  // on top.
  h.versions->states.add(cloud::AppVersionCheckerState::updateRequired);
  test::drainEvents();
  EXPECT_EQ(h.versionDialogs, 1);
  EXPECT_TRUE(h.mainScreen->isVersionCheckerDialogOpen());
  // Skipping closes the dialog and also clears the way for the next signal, which opens a second
  // one and takes the count to 2.
  h.versions->actions.add(cloud::AppVersionUpdateActions::skip);
  EXPECT_FALSE(h.mainScreen->isVersionCheckerDialogOpen());
  h.versions->states.add(cloud::AppVersionCheckerState::updateAvailable);
  EXPECT_EQ(h.versionDialogs, 2);

  MainScreenHarness mobile(480);
  mobile.versions->states.add(cloud::AppVersionCheckerState::updateAvailable);
  EXPECT_EQ(mobile.versionRoutes, 1);
  EXPECT_EQ(mobile.versionDialogs, 0);
}

TEST(MainScreenTest, TwoErrorLogsInQuickSuccessionOpenOneView) {
  MainScreenHarness h(1024);
  h.setMain([](MainState& s) { s.errorLogs = ErrorLogData{1, "Read failed", "first", ""}; });
  // The first log keeps the view: the second neither replaces its text nor opens another view over
  // it.
  h.setMain([](MainState& s) { s.errorLogs = ErrorLogData{2, "Read failed", "second", ""}; });
  EXPECT_TRUE(h.mainScreen->isErrorLogOpen());
  auto* text = h.window.findChild<QWidget*>("errorLogText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->property("plainText").toString(), "first");
}

TEST(MainScreenTest, ClosingTheWindowClosesTheUsbConnection) {
  MainScreenHarness h(1024);
  // The one listener is the main screen's own registration, so the close below reaches the USB
  // connection through the screen.
  ASSERT_EQ(h.windows->listeners.size(), 1u);
  h.windows->close();
  EXPECT_TRUE(test::processEventsUntil([&] { return h.usb->closes == 1; }));
}

}  // namespace
}  // namespace halvex::ui

namespace halvex::ui {
namespace {

// A gateway opened on the bus simulator: the window's close reaches the real connector handler,
// which closes the serial port (the port can then be locked by another program).
TEST(MainScreenTest, ClosingTheWindowClosesAnOpenGatewaysSerialPort) {
  // Declared first, so the simulated bus is destroyed last, after the handler and the screens that
  // use its port.
  qvbus::Simulator bus;
  bus.addDevice(usb::busCode(usb::AddressMode::pp)).onCommand(82, [](qvbus::Device&, const qvbus::Bytes&) {
    return qvbus::Answer::ok({0x21, 1, 5, 0x00, 0x0C});
  });
  auto handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
      [](usb::UsbGateway gateway, std::function<void()> onClosed) {
        return std::make_shared<usb::UsbDeviceConnector>(
            std::make_shared<usb::YknSerialChannelWrapper>(std::move(gateway)),
            usb::UsbDeviceConnector::Dependencies{nullptr, nullptr, makeConnectionStateListener(), nullptr},
            std::move(onClosed));
      },
      nullptr);
  ASSERT_TRUE(test::runTask(handler->build(usb::UsbGateway{bus.slavePath(), "YKN", "sim"})).isSuccess());
  ASSERT_TRUE(handler->isOpen());
  // Tries to take the port as another program would. An flock belongs to the open file
  // description, so a second open conflicts with the gateway's lock even within the same process.
  // A failed open counts as not free, and closing the descriptor drops the probe's own lock, so
  // polling does not block the port.
  auto portIsFree = [&] {
    const int fd = ::open(bus.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
  };
  // Shows that the probe really sees the gateway's lock; without this the last check could pass
  // with the port never having been locked.
  EXPECT_FALSE(portIsFree());

  test::MainScreenHarness h(1024);
  auto d = h.mainScreen->dependencies();
  d.usb = handler;
  ui::MainScreen screen(d);
  h.windows->close();
  EXPECT_TRUE(test::processEventsUntil([&] { return !handler->isOpen(); }));
  // Waited for separately, since a handler that reports itself closed does not yet prove that the
  // lock on the port is gone.
  EXPECT_TRUE(test::processEventsUntil(portIsFree));
}

}  // namespace
}  // namespace halvex::ui
