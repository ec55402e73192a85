#include "device_communication/initializer/configure_services.h"

#include "application/javascript/javascript_executor.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "device_communication/device/connection/connection_holders.h"
#include "domain/profiles/device_profile/device_profile_repository.h"

namespace halvex::device_communication {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addOperationStatusTracker(services);
  addConnectionStateListener(services);
  addConnectionTypeService(services);
  addDeviceProfileRepository(services);
  addJavaScriptExecutor(services);
  usb::addUsbGatewayScanner(services);
  return services;
}

}  // namespace halvex::device_communication
