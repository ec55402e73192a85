/*
 * Registers the services of device communication over BLE, NFC and USB in the caller's collection,
 * together with some that the application declares. Control runs straight through a list of add
 * functions, each of which receives the same collection.
 */
#include "device_communication/initializer/configure_services.h"

#include "application/device_connection/connection_holders.h"
#include "application/javascript/javascript_executor.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "device_communication/connectivity/usb/bus_line/characteristic_repository.h"
#include "device_communication/connectivity/usb/bus_line/external_qv_bus_master_listener.h"
#include "device_communication/connectivity/usb/bus_line/qv_channel_configuration_service.h"
#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"

namespace halvex::device_communication {

// The collection is taken and returned by reference, so the caller's own object is filled and
// calls can be chained. Nothing here guards against a second call, which would run each
// registration again.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  ble::addBleDeviceConnectorFactory(services);
  ble::addBleGatewayManager(services);
  ble::addBleReaderWriterFactory(services);
  // The connection holders and the rule executor are the application's; the device side registers them.
  addOperationStatusTracker(services);
  addConnectionStateListener(services);
  addConnectionTypeService(services);
  addJavaScriptExecutor(services);
  usb::QvBusScannerHandlerExtension::addQvBusScannerHandler(services);
  usb::QvBusAddresserHandlerExtension::addQvBusAddresserHandler(services);
  usb::CommunicationModuleSettingsHandlerExtension::addCommunicationModuleSettingsHandler(services);
  nfc::addNfcDeviceConnector(services);
  usb::UsbDeviceConnectorHandlerConfigurationExtension::addUsbDeviceConnectorHandler(services);
  usb::addUsbGatewayScanner(services);
  usb::CharacteristicRepositoryExtension::addCharacteristicRepository(services);
  // Application services whose implementations are the device side's, in the application's order.
  usb::addAngleCorrectionServices(services);
  usb::ExternalQvBusMasterListenerExtension::addExternalQvBusMasterListener(services);
  ble::addBluetoothGatewayAddressProvider(services);
  usb::QvChannelConfigurationServiceExtension::addQvChannelConfigurationService(services);
  // Reached only when the add functions have all returned; an exception from one of them would
  // leave the collection with just the registrations made before it.
  return services;
}

}  // namespace halvex::device_communication
