#include "ui/usb/usb_discovery_services.h"

#include "shared/exceptions/state_error.h"
#include "shared/ioc/service_provider.h"
#include "ui/app_state_holders.h"

namespace halvex::ui {

UsbDiscoveryServices UsbDiscoveryServices::fromLocator() {
  auto locator = ioc::serviceLocator();
  UsbDiscoveryServices s;
  s.communicationState = locator->get<CommunicationStateRepository>();
  s.connectorHandler = locator->get<usb::UsbDeviceConnectorHandler>();
  s.gatewayScanner = locator->get<usb::UsbGatewayScanner>();
  s.scannerHandler = locator->get<usb::QvBusScannerHandler>();
  s.busMasterListener = locator->get<usb::ExternalQvBusMasterListener>();
  s.addresserHandler = locator->get<usb::QvBusAddresserHandler>();
  s.channelConfiguration = locator->get<usb::QvChannelConfigurationService>();
  try {
    s.windowManager = locator->get<WindowManager>();
  } catch (const std::exception&) {
    // No window (screens on their own).
  }
  try {
    auto& holders = AppStateHolders::current();
    s.screen = holders.screenCubit();
    s.navigation = holders.navigationCubit();
  } catch (const StateError&) {
    // No root runs (a screen on its own): tab bar and header are left alone.
  }
  return s;
}

}  // namespace halvex::ui
