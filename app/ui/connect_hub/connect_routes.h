#pragma once
#include <QWidget>

#include <memory>

#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

class RouteStack;
class ScreenCubit;

// "/simulateDevice" of the home tab: the simulated-device screen on the locator's services; a
// chosen device opens "/device_view" with the NFC connector, the device and its configuration.
QWidget* makeSimulateDeviceRoute(const ConnectScreenContext& context, RouteStack* home,
                                 std::shared_ptr<ScreenCubit> screen);
// "/usb_gateway_settings" of the settings tab: the open converter's page; it pops itself.
QWidget* makeUsbGatewaySettingsRoute(const ConnectScreenContext& context, RouteStack* settings);

}  // namespace halvex::ui
