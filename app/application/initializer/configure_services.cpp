#include "application/initializer/configure_services.h"

#include "application/communication_state/communication_state_repository.h"
#include "application/device_data/device_data_service.h"
#include "application/services/device_image_service.h"
#include "application/services/help_resources_service/help_resources_service.h"
#include "application/services/license_agreement/license_agreement_service.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "device_communication/connectivity/usb/bus_line/external_qv_bus_master_listener.h"
#include "device_communication/connectivity/usb/bus_line/qv_channel_configuration_service.h"
#include "infrastructure/data_provider/app_configuration_repository_impl.h"
#include "infrastructure/data_provider/ble_gateway_settings_repository.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"

namespace halvex::application {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addCommunicationStateRepository(services);
  settings::addDebugSettingsService(services);
  usb::ExternalQvBusMasterListenerExtension::addExternalQvBusMasterListener(services);
  settings::addGeneralSettingsServices(services);
  logging::addLogToFilesUseCase(services);
  logging::addLogToSystemConsoleUseCase(services);
  addDeviceDataService(services);
  settings::addBleGatewaySettingsService(services);
  usb::QvChannelConfigurationServiceExtension::addQvChannelConfigurationService(services);
  app_configuration::addAppConfigurationRepository(services);
  app_configuration::addHelpResourcesService(services);
  app_configuration::addLicenseAgreementService(services);
  images::addDeviceImageService(services);
  return services;
}

}  // namespace halvex::application
