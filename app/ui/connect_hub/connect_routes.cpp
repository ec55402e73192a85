/*
 * Builds two screens from the services of the locator and connects their navigation to a route
 * stack. For the simulated device it creates the cubit first and then a set of callbacks that open
 * the device view, go back or show the connect button. The callbacks hold the stacks as raw
 * pointers, so a stack must outlive the screen built for it.
 */
#include "ui/connect_hub/connect_routes.h"

#include "application/debug_data/debug_data_service.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"
#include "shared/ioc/service_provider.h"
#include "ui/navigation/route_stack.h"
#include "ui/screen_layout/screen_cubit.h"
#include "ui/simulated_device/simulate_device_widget.h"
#include "ui/usb/usb_gateway_settings_widget.h"

namespace halvex::ui {

namespace {
// The parameters are taken by value, so the connector and the device stay alive in the coroutine
// until the awaited route is done.
QCoro::Task<void> openDeviceView(RouteStack* home, std::shared_ptr<DeviceConnector> connector,
                                 std::shared_ptr<SimulatedDevice> device) {
  RouteArguments arguments{connector, std::static_pointer_cast<HalvexDevice>(device), device->configuration()};
  auto route = home->pushNamed("/device_view", std::move(arguments));
  co_await route;
}
}  // namespace

QWidget* makeSimulateDeviceRoute(const ConnectScreenContext& context, RouteStack* home,
                                 std::shared_ptr<ScreenCubit> screen) {
  auto locator = ioc::serviceLocator();
  auto general = locator->get<settings::GeneralSettingsServices>();
  auto debug = locator->get<settings::DebugSettingsService>();
  std::shared_ptr<DebugDataService> debugData;
  // This service alone is optional. An exception from one of the other lookups passes to the
  // caller, and no screen is built.
  try {
    debugData = locator->get<DebugDataService>();
  } catch (const std::exception&) {
    // Without the debug overlay's service the device information is not reported.
  }
  // Both braced lists are matched by position, so their order has to follow the members of the
  // types they fill.
  auto cubit = SimulateDeviceCubit::create(
      {locator->get<DeviceProfileRepository>(), locator->get<UiProfileRepository>(),
       locator->get<ConnectionTypeService>(), debugData},
      {general->demoModeEnabledStream(), general->expertDemoModeEnabledStream(),
       general->useProfileNameForDemoModeStream(), debug->debugModeActiveStream(), debug->loadExternalProfilesStream()});
  // Held as the base type, because openDeviceView puts it into the route arguments as a
  // DeviceConnector.
  std::shared_ptr<DeviceConnector> nfc = locator->get<nfc::NfcDeviceConnector>();
  SimulateDeviceNavigation navigation;
  navigation.openDeviceView = [home, nfc](std::shared_ptr<SimulatedDevice> device) {
    return openDeviceView(home, nfc, std::move(device));
  };
  navigation.close = [home] { home->pop(); };
  // The screen cubit may be none, in which case the request to show the button is ignored.
  navigation.showConnectDeviceButton = [screen] {
    if (screen) screen->setConnectDeviceButtonVisibleOnHomeTab(true);
  };
  return new SimulateDeviceWidget(context, cubit, navigation);
}

QWidget* makeUsbGatewaySettingsRoute(const ConnectScreenContext& context, RouteStack* settings) {
  auto locator = ioc::serviceLocator();
  return new UsbGatewaySettingsWidget(context, locator->get<usb::UsbDeviceConnectorHandler>(),
                                      locator->get<usb::UsbGatewayScanner>(), [settings] { settings->pop(); });
}

}  // namespace halvex::ui
