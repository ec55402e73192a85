#pragma once
#include <memory>

#include "application/communication_state/communication_state_repository.h"
#include "device_communication/connectivity/usb/bus_line/external_qv_bus_master_listener.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "shared/platform/window_manager.h"

namespace halvex::ui {

class ScreenCubit;
class NavigationCubit;

// The application-wide services the USB discovery screens work with.
struct UsbDiscoveryServices {
  std::shared_ptr<CommunicationStateRepository> communicationState;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> connectorHandler;
  std::shared_ptr<usb::UsbGatewayScanner> gatewayScanner;
  std::shared_ptr<usb::QvBusScannerHandler> scannerHandler;
  std::shared_ptr<usb::ExternalQvBusMasterListener> busMasterListener;  // may be none
  std::shared_ptr<ScreenCubit> screen;                                 // may be none
  std::shared_ptr<NavigationCubit> navigation;                         // may be none
  std::shared_ptr<usb::QvBusAddresserHandler> addresserHandler;        // the bus configuration's
  std::shared_ptr<usb::QvChannelConfigurationService> channelConfiguration;
  std::shared_ptr<WindowManager> windowManager;  // may be none: the window's size is left alone

  // The services of the locator and the application-wide state holders.
  static UsbDiscoveryServices fromLocator();
};

}  // namespace halvex::ui
