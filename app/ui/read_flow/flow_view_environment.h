#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "application/device_connection/connection_holders.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/read_flow/device_flow_support.h"
#include "ui/read_flow/usb_status_page.h"
#include "ui/usb_flow/usb_flow_view.h"

namespace halvex::ui {

// What the read and write flow screens need around them: the shell's tab bar and connect-device
// button, the connection kind, the USB handler and the screens of the USB road.
struct FlowViewEnvironment {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  std::shared_ptr<ConnectionTypeService> connectionType;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> usb;
  std::function<DeviceFlowServices(std::shared_ptr<DeviceConnector>)> servicesFor;  // none: from the locator
  std::shared_ptr<struct NfcBleFlowParts> nfcBle;  // the NFC and BLE roads (ui/nfc/nfc_ble_flows.h); none: the locator's
  std::function<void(bool)> setTabNavigationBarDisabled;
  std::function<void(bool)> setConnectDeviceButtonVisible;
  std::function<void()> popToHome;                // the home tab back to "/"
  std::function<void()> restartReadRoute;         // the home tab's read route again
  UsbDiscoveryBuilders discovery;                 // none: placeholders
  UsbStatusPageBuilder statusPage;                // none: the plain status page
  DeviceErrorText errorText;                      // none: the basic USB texts
  std::chrono::milliseconds successDelay{3000};   // the success page stays this long

  // Fills what is not given.
  FlowViewEnvironment completed() const;
  DeviceFlowServices services(std::shared_ptr<DeviceConnector> connector) const;
};

}  // namespace halvex::ui
