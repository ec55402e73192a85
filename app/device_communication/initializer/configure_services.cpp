#include "device_communication/initializer/configure_services.h"

#include "application/javascript/javascript_executor.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "device_communication/device/connection/connection_holders.h"
#include "device_communication/connectivity/usb/bus_line/characteristic_repository.h"
#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "domain/profiles/device_profile/device_profile_repository.h"

namespace halvex::device_communication {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addOperationStatusTracker(services);
  addConnectionStateListener(services);
  addConnectionTypeService(services);
  addDeviceProfileRepository(services);
  addJavaScriptExecutor(services);
  usb::QvBusScannerHandlerExtension::addQvBusScannerHandler(services);
  usb::QvBusAddresserHandlerExtension::addQvBusAddresserHandler(services);
  usb::CommunicationModuleSettingsHandlerExtension::addCommunicationModuleSettingsHandler(services);
  usb::UsbDeviceConnectorHandlerConfigurationExtension::addUsbDeviceConnectorHandler(services);
  usb::addUsbGatewayScanner(services);
  usb::CharacteristicRepositoryExtension::addCharacteristicRepository(services);
  return services;
}

}  // namespace halvex::device_communication
