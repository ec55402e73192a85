// The converter routes as the tabs build them: the firmware update answers its opener when it
// leaves, and the converter settings close when no converter is connected.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"
#include "ui/ble/ble_gateway_firmware_update.h"
#include "ui/ble/ble_routes.h"
#include "ui/ble/ble_test_support.h"
#include "ui/navigation/navigator_view.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;

// Runs the routes inside a real navigator. The route builders are handed the theme, texts and
// stack but no services, so SetUp() registers those in the service locator before a route is
// built.
class BleRoutesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ioc::ServiceCollection services;
    // The factories capture copies of the shared pointers, so the routes work on the very link and
    // store that the test controls.
    auto link = gateways;
    services.addSingletonFactory<ble::BleGatewayManager>([link] { return link; });
    services.addSingletonFactory<OperationStatusTracker>([] { return std::make_shared<OperationStatusTracker>(); });
    auto stored = settings;
    services.addSingletonFactory<settings::BleGatewaySettingsService>([stored] { return stored; });
    ioc::setServiceLocator(services.buildServiceLocator());
    gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    discovery = gateways->startDiscovery().listen([](const std::vector<ble::HalvexGateway>&) {});
  }
  void TearDown() override {
    discovery.cancel();
    // The locator is shared by the whole process; clearing it keeps this test's services out of
    // the next one.
    ioc::setServiceLocator(nullptr);
  }
  // Names other than the two converter routes, such as the stack's first page, get a blank widget.
  // The builder keeps the bare stack pointer, so the stack must outlive the navigator.
  RouteBuilder routes(RouteStack* stack) {
    return [stack](const std::string& name, const RouteArguments& arguments) -> QWidget* {
      if (name == kBleGatewayFirmwareUpdateRoute)
        return makeBleGatewayFirmwareUpdateRoute(test::theme(), english(), stack, arguments, nullptr);
      if (name == kBleGatewaySettingsRoute) return makeBleGatewaySettingsRoute(test::theme(), english(), stack);
      return new QWidget;
    };
  }
  // Visibility is judged relative to root, so a button on a hidden page with the same label is
  // passed over. Null means not there yet, which lets the tests poll with it.
  ui_library::HalvexButton* visibleButton(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<ui_library::HalvexButton*>())
      if (b->options().text == text && b->isVisibleTo(root)) return b;
    return nullptr;
  }

  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  std::shared_ptr<test::MemoryGatewaySettings> settings = std::make_shared<test::MemoryGatewaySettings>();
  Subscription discovery;
};

// Discovery opens the update through its hook: the update step finds no converter to update,
// and acknowledging that closes the route with the answer "not finished".
TEST_F(BleRoutesTest, TheFirmwareUpdateRouteAnswersItsOpenerWhenTheUpdateFails) {
  // A connection attempt that throws counts as not ready and is tried again while events are
  // processed.
  ASSERT_TRUE(halvex::test::processEventsUntil([&] {
    try {
      halvex::test::runTask(gateways->connectToBleGateway("gw-1"));
      return true;
    } catch (...) {
      return false;
    }
  }));
  RouteStack home("home");
  auto* navigator = new NavigatorView(home, routes(&home));
  Host host(navigator, 800, 800);
  // The outer optional tells whether the opener has answered, the inner one is the answer itself,
  // so an answer without a value still ends the wait.
  std::optional<std::optional<bool>> answer;
  auto open = firmwareUpdateOpener(&home);
  // The coroutine gets the opener and the result pointer as parameters, not captures: parameters
  // are copied into its frame, while captures would go with the temporary lambda at the first
  // suspension.
  fireAndForget([](std::function<QCoro::Task<std::optional<bool>>()> open,
                   std::optional<std::optional<bool>>* answer) -> QCoro::Task<void> {
    auto opening = open();
    *answer = co_await std::move(opening);
  }(open, &answer));
  Host::settle();
  ASSERT_EQ(home.routeNames().back(), kBleGatewayFirmwareUpdateRoute);

  QTest::mouseClick(visibleButton(host.window(), "Start update"), Qt::LeftButton);
  Host::settle();
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return visibleButton(host.window(), "OK") != nullptr; }));
  QTest::mouseClick(visibleButton(host.window(), "OK"), Qt::LeftButton);
  // The opener's coroutine resumes after the route has closed, so its answer is awaited and not
  // read right after the click.
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::optional<bool>(false));
  // Just the first page is left, so the update route has taken itself off the stack.
  EXPECT_EQ(home.routeNames(), std::vector<std::string>{"/"});
  EXPECT_FALSE(gateways->connected()) << "the cancelled update lets the converter go";
}

// Opened with no converter connected the settings route goes back at once; with one connected it
// stays until the converter goes.
TEST_F(BleRoutesTest, TheConverterSettingsRouteClosesWhenNoConverterIsConnected) {
  RouteStack settingsTab("settings");
  auto* navigator = new NavigatorView(settingsTab, routes(&settingsTab));
  Host host(navigator, 800, 800);
  settingsTab.pushNamed(kBleGatewaySettingsRoute);
  // One remaining name means that the settings route has gone and the stack is back on its first
  // page.
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return settingsTab.routeNames().size() == 1; }));

  halvex::test::runTask(gateways->connectToBleGateway("gw-1"));
  settingsTab.pushNamed(kBleGatewaySettingsRoute);
  // Settling gives the page the chance to close by mistake before the check that it is still on
  // top.
  Host::settle();
  EXPECT_EQ(settingsTab.routeNames().back(), kBleGatewaySettingsRoute);
  gateways->loseGateway();
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return settingsTab.routeNames().size() == 1; }));
}

}  // namespace
}  // namespace halvex::ui
