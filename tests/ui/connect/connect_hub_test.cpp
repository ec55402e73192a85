#include <gtest/gtest.h>

#include <QTest>

#include "application/device_connection/connection_holders.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/settings_fixture.h"
#include "ui/connect_hub/connect_device_widget.h"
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
  ConnectDeviceWidget* makeHub() {
    ConnectDeviceDependencies d;
    d.cubit = std::make_shared<ConnectDeviceCubit>(general, os);
    d.connectionType = connectionType;
    d.homeNavigator = &home;
    d.screen = screen;
    auto* hub = new ConnectDeviceWidget({ui_library::Theme::light(), test::englishTexts(), "Ovrella"}, d, &window);
    window.resize(800, 600);
    hub->resize(800, 600);
    window.show();
    test::drainEvents();
    return hub;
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

}  // namespace
}  // namespace halvex::ui
