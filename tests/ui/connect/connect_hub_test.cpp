#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "application/device_connection/connection_holders.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "ble_plugin/ble_plugin.h"
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "infrastructure/platform/os_api_impl.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/settings_fixture.h"
#include "ui/ble/bluetooth_button_widget.h"
#include "ui/connect_hub/connect_device_widget.h"
#include "ui/device_view/device_routes.h"
#include "ui/nfc/nfc_button_widget.h"
#include "ui_gallery/nfc_ble_stand_ins.h"
#include "ui/navigation/route_stack.h"
#include "ui/screen_layout/screen_cubit.h"
#include "ui_gallery/shell_stand_ins.h"
#include "usb_fixture.h"

namespace halvex::ui {
namespace {

using test::processEventsUntil;
using test::runTask;

// The desktop: no Bluetooth, no NFC reader.
class DesktopOsApi final : public OsApi {
public:
  Stream<BleStatus> observeBleStatus() override { return ble.stream(); }
  Stream<NfcAvailability> observeNfcAvailability() override { return nfc.stream(); }
  std::string localeName() override { return "en_GB"; }
  SupportedOs identifyRunningOs() const override { return SupportedOs::windows; }
  BroadcastSubject<BleStatus> ble;
  BroadcastSubject<NfcAvailability> nfc;
};

class ConnectHubTest : public test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) {
      settings::addSettingsRepository(s);
      settings::addGeneralSettingsServices(s);
    });
    general = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  }
  // The hub over this test's platform, or over `platform` where given.
  ConnectDeviceWidget* makeHub(std::shared_ptr<OsApi> platform = nullptr) {
    if (!platform) platform = os;
    ConnectDeviceDependencies d;
    d.cubit = std::make_shared<ConnectDeviceCubit>(general, platform);
    d.connectionType = connectionType;
    d.homeNavigator = &home;
    d.screen = screen;
    // The program's buttons over this test's platform.
    d.bluetoothButton = [this, platform](const ui_library::Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      auto cubit = std::make_shared<BluetoothButtonCubit>(
          BluetoothButtonCubit::Dependencies{connectionType, platform, std::make_shared<stand_ins::Permissions>(), nullptr});
      return new BluetoothButtonWidget(theme, test::englishTexts(), isPrimary, std::move(onReady), cubit);
    };
    d.nfcButton = [this, platform](const ui_library::Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      auto cubit = std::make_shared<NfcButtonCubit>(NfcButtonCubit::Dependencies{
          nullptr, connectionType, platform->observeNfcAvailability(), nullptr, std::chrono::milliseconds(0)});
      return new NfcButtonWidget(theme, test::englishTexts(), isPrimary, false, std::move(onReady), cubit);
    };
    d.setNfcMessages = [this](nfc::NfcConnectorMessages m) { nfcMessages.push_back(std::move(m)); };
    auto* hub = new ConnectDeviceWidget({ui_library::Theme::light(), test::englishTexts(), "Ovrella"}, d, &window);
    window.resize(800, 600);
    hub->resize(800, 600);
    window.show();
    test::drainEvents();
    return hub;
  }

  // The simulated BLE scanner as the desktop's central while it lives.
  struct ScannerOnTheDesktop {
    ScannerOnTheDesktop() { ble_plugin::BleCentral::setShared(std::make_shared<ble_plugin::SimulatedBleCentral>()); }
    ~ScannerOnTheDesktop() { ble_plugin::BleCentral::setShared(nullptr); }
  };

  // The program's platform on a desktop whose NFC reader service is missing.
  static std::shared_ptr<OsApi> desktopWithoutNfcReader() {
    auto noReader = [] {
      return Stream<int>([](StreamObserver<int> observer) {
        if (observer.onData) observer.onData(0);
        return Subscription();
      });
    };
    return std::make_shared<OsApiImpl>(std::make_shared<PlatformInformationProviderImpl>([] { return DeviceInfo{}; }),
                                       noReader, [] { return std::string("en_GB"); });
  }

  std::shared_ptr<settings::GeneralSettingsServices> general;
  std::shared_ptr<DesktopOsApi> os = std::make_shared<DesktopOsApi>();
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::shared_ptr<feature_flags::FeatureFlagRepositoryImpl> flags = [] {
    ioc::ServiceCollection flagServices;
    return feature_flags::addFeatureFlagRepository(flagServices, env::AppKind::release);
  }();
  std::shared_ptr<ScreenCubit> screen =
      std::make_shared<ScreenCubit>(flags, std::make_shared<stand_ins::VersionChecker>(), makeTabs());
  RouteStack home{"home"};
  QWidget window;
  std::vector<nfc::NfcConnectorMessages> nfcMessages;
};

TEST_F(ConnectHubTest, UsbRecordsTheConnectionKindAndOpensTheReadFlow) {
  auto* hub = makeHub();
  QTest::mouseClick(hub->usbButton(), Qt::LeftButton);
  EXPECT_EQ(connectionType->connectionType(), ConnectionType::usb);
  EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/read_device"}));
  delete hub;
}

// The simulate area follows the demo-mode setting while the hub is shown; the simulated-device
// screen shows the home tab's connect button until it is closed.
TEST_F(ConnectHubTest, SimulateDeviceIsOfferedOnlyInDemoMode) {
  auto* hub = makeHub();
  ASSERT_TRUE(processEventsUntil([&] { return !hub->simulateArea()->isVisibleTo(&window); }));
  runTask(general->setDemoModeEnabled(true));
  ASSERT_TRUE(processEventsUntil([&] { return hub->simulateArea()->isVisibleTo(&window); }));

  hub->onSimulatePressed();
  EXPECT_EQ(home.routeNames().back(), "/simulateDevice");
  EXPECT_TRUE(screen->state().connectDeviceButtonVisibleOnHomeTab);
  home.pop();
  ASSERT_TRUE(processEventsUntil([&] { return !screen->state().connectDeviceButtonVisibleOnHomeTab; }));

  runTask(general->setDemoModeEnabled(false));
  ASSERT_TRUE(processEventsUntil([&] { return !hub->simulateArea()->isVisibleTo(&window); }));
  delete hub;
}

// The desktop reports Bluetooth unsupported and no NFC reader: only USB is offered. A platform
// whose reader appears gets the NFC button, and a press opens the read flow over NFC.
TEST_F(ConnectHubTest, BluetoothAndNfcAreHiddenWhileThePlatformLacksThem) {
  auto* hub = makeHub();
  ASSERT_TRUE(hub->bluetoothButton() && hub->nfcButton());
  EXPECT_FALSE(hub->bluetoothButton()->isVisibleTo(&window));
  EXPECT_FALSE(hub->nfcButton()->isVisibleTo(&window));
  EXPECT_TRUE(hub->usbButton()->isVisibleTo(&window));

  os->nfc.add(NfcAvailability::available);
  test::drainEvents();
  ASSERT_TRUE(hub->nfcButton()->isVisibleTo(&window));
  EXPECT_FALSE(hub->bluetoothButton()->isVisibleTo(&window));
  QTest::mouseClick(static_cast<NfcButtonWidget*>(hub->nfcButton())->button(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return home.routeNames().size() == 2; }));
  EXPECT_EQ(home.routeNames().back(), "/read_device");
  EXPECT_EQ(connectionType->connectionType(), ConnectionType::nfc);

  os->nfc.add(NfcAvailability::notSupported);
  test::drainEvents();
  EXPECT_FALSE(hub->nfcButton()->isVisibleTo(&window));
  delete hub;
}

// The desktop's own platform service offers Bluetooth only where a BLE central service is there:
// none on the desktop; the demo set-up's simulated scanner is one, and a press then opens the
// read flow over Bluetooth.
TEST_F(ConnectHubTest, TheDesktopOffersBluetoothOnlyWithACentralService) {
  struct SharedCentral {
    ~SharedCentral() { ble_plugin::BleCentral::setShared(nullptr); }
  } restore;
  for (const bool central : {false, true}) {
    SCOPED_TRACE(central ? "simulated scanner" : "desktop");
    if (central) ble_plugin::BleCentral::setShared(std::make_shared<ble_plugin::SimulatedBleCentral>());
    auto platform = desktopWithoutNfcReader();
    auto* hub = makeHub(platform);
    hub->show();  // the window is already shown for the second hub
    test::drainEvents();
    EXPECT_EQ(hub->bluetoothButton()->isVisibleTo(&window), central);
    EXPECT_TRUE(hub->usbButton()->isVisibleTo(&window));
    if (central) {
      QTest::mouseClick(static_cast<BluetoothButtonWidget*>(hub->bluetoothButton())->button(), Qt::LeftButton);
      ASSERT_TRUE(processEventsUntil([&] { return home.routeNames().size() == 2; }));
      EXPECT_EQ(home.routeNames().back(), "/read_device");
      EXPECT_EQ(connectionType->connectionType(), ConnectionType::ble);
    }
    delete hub;
  }
}

// A window too short for the hub: it scrolls, every connect button keeps its full height, and the
// "How do you want to connect…" paragraph keeps the height its text needs.
TEST_F(ConnectHubTest, AShortWindowScrollsTheHubRatherThanSqueezingIt) {
  const ScannerOnTheDesktop scanner;
  auto* hub = makeHub(desktopWithoutNfcReader());
  for (const QSize size : {QSize(1366, 160), QSize(400, 160)}) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    hub->resize(size);
    test::drainEvents();
    auto* paragraph = hub->findChild<QWidget*>("connectDeviceParagraph");
    ASSERT_TRUE(paragraph);
    EXPECT_GE(paragraph->height(), paragraph->heightForWidth(paragraph->width()));
    int buttons = 0;
    for (auto* button : hub->findChildren<ui_library::HalvexButton*>()) {
      if (!button->isVisibleTo(hub)) continue;
      ++buttons;
      EXPECT_EQ(button->height(), button->sizeHint().height()) << button->options().text.toStdString();
    }
    EXPECT_GE(buttons, 2);
    auto* scroll = hub->findChild<QScrollArea*>("connectDeviceScroll");
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  }
  delete hub;
}

// The home page scrolls itself: there the hub takes its full height and the page scrolls, rather
// than the hub becoming a small scrolling window of its own that hides its buttons.
TEST_F(ConnectHubTest, InsideAScrollingPageTheHubTakesItsFullHeight) {
  const ScannerOnTheDesktop scanner;
  auto* hub = makeHub(desktopWithoutNfcReader());
  auto* page = new QScrollArea(&window);
  page->setWidgetResizable(true);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->addWidget(hub);
  layout->addStretch();
  page->setWidget(column);
  for (const QSize size : {QSize(400, 160), QSize(1366, 160)}) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    page->resize(size);
    page->show();
    test::drainEvents();
    auto* inner = hub->findChild<QScrollArea*>("connectDeviceScroll");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->verticalScrollBar()->maximum(), 0) << "the hub scrolls on its own inside the page";
    EXPECT_GT(page->verticalScrollBar()->maximum(), 0) << "the short page does not scroll";
    for (auto* button : hub->findChildren<ui_library::HalvexButton*>()) {
      if (!button->isVisibleTo(hub)) continue;
      EXPECT_EQ(button->height(), button->sizeHint().height()) << button->options().text.toStdString();
      const QRect inPage(button->mapTo(column, QPoint(0, 0)), button->size());
      EXPECT_TRUE(column->rect().contains(inPage)) << button->options().text.toStdString();
    }
  }
  delete page;
}

// Once drawn, the hub hands the NFC sheet its eight texts, in the sheet's order.
TEST_F(ConnectHubTest, TheNfcSheetGetsItsTextsInTheHubsLanguage) {
  auto* hub = makeHub();
  ASSERT_TRUE(processEventsUntil([&] { return !nfcMessages.empty(); }));
  const auto& m = nfcMessages.back();
  const std::vector<std::string> got{m.error, m.alert, m.reApproach, m.read, m.readFinished, m.connectionLost, m.write, m.writeFinished};
  const std::vector<std::string> expected{
      "Connection could not be established.",
      "Hold your smartphone or tablet up to the NFC interface of the device you want to connect to.",
      "We couldn't connect your device: \nThe application is having trouble finishing the scan of your field device. \nPlease "
      "remove your phone from the NFC interface and try again.",
      "Scanning: Please do not move your smartphone or tablet.",
      "Scanning complete!",
      "Connection lost: Please hold your smartphone or tablet up to the NFC interface of the device.",
      "Writing: Please do not move your smartphone or tablet.",
      "Writing complete!"};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "text " << i + 1;
  delete hub;
}

TEST_F(ConnectHubTest, AnNfcAvailabilityReportedAgainMakesNoNewState) {
  ConnectDeviceCubit cubit(general, os);
  std::vector<ConnectDeviceState> states;
  auto s = cubit.stream().listen([&](const ConnectDeviceState& st) { states.push_back(st); });
  os->nfc.add(NfcAvailability::available);
  os->nfc.add(NfcAvailability::available);
  os->nfc.add(NfcAvailability::disabled);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states.back().nfcAvailability, NfcAvailability::disabled);
  cubit.close();
}

// Back home after a reset or restart: the home tab at "/", both gateways given up, and only then
// (the device pages gone) the device's title taken out of the mobile header.
TEST_F(ConnectHubTest, ReturningHomeGivesUpTheGatewaysAndThenClearsTheMobileTitle) {
  test::UsbOnSimulator sim;
  ASSERT_TRUE(sim.openGateway());
  auto ble = std::make_shared<ble::SimulatedBleGatewayManager>();
  home.pushNamed("/device_view");
  screen->setTab(screen->state().homeTab());
  screen->setMobileLeftWidget(std::make_shared<HeaderTitleContent>(HeaderTitleContent{"ACT-Compact 24", ""}));
  screen->setConnectDeviceButtonVisibleOnHomeTab(true);

  ReturnHome back{&home, ble, sim.handler, screen, [this](bool v) { screen->setConnectDeviceButtonVisibleOnHomeTab(v); },
                  std::chrono::milliseconds(100)};
  auto running = back.run();
  EXPECT_EQ(home.routeNames(), std::vector<std::string>{"/"});
  EXPECT_TRUE(screen->state().headerState.mobileLeftWidget) << "the title stays while the pages go";
  test::runTask(std::move(running));
  EXPECT_EQ(ble->disconnects(), 1);
  EXPECT_FALSE(sim.handler->isOpen());
  EXPECT_FALSE(screen->state().headerState.mobileLeftWidget);
  EXPECT_FALSE(screen->state().connectDeviceButtonVisibleOnHomeTab);
}

}  // namespace
}  // namespace halvex::ui
