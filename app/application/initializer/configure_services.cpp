/*
 * Passes one service collection through the registration function of each application module in
 * turn and hands the same reference back, so that a caller can chain on it. What the add functions
 * return is ignored, so each has to change the collection in place.
 */
#include "application/initializer/configure_services.h"

#include "application/communication_state/communication_state_repository.h"
#include "application/device_data/device_data_service.h"
#include "application/report/report_generation_service.h"
#include "application/profiles/ui_profile/repository_compatible_profiles.h"
#include "application/services/device_image_service.h"
#include "application/services/help_resources_service/help_resources_service.h"
#include "application/services/license_agreement/license_agreement_service.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"

namespace halvex::application {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  // Unqualified names and prefixes such as logging:: are looked up from halvex::application
  // outwards, so a nested namespace of the same name there would be found first.
  addCommunicationStateRepository(services);
  settings::addDebugSettingsService(services);
  settings::addGeneralSettingsServices(services);
  logging::addLogToFilesUseCase(services);
  logging::addLogToSystemConsoleUseCase(services);
  addDeviceDataJobService(services);
  addDeviceDataService(services);
  report::addReportGenerationService(services);
  app_configuration::addHelpResourcesService(services);
  app_configuration::addLicenseAgreementService(services);
  images::addDeviceImageService(services);
  addCompatibleProfiles(services);
  return services;
}

}  // namespace halvex::application
