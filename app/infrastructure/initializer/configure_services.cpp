/*
 * Fills one service collection with the infrastructure implementations by calling the registration
 * function of each area in turn, then hands the same collection back. The first run of calls
 * covers the infrastructure's own services; the rest add implementations that belong to the
 * application, cloud, device and shared areas. The one setting decided here is the label printer's
 * PDF folder, taken from the environment; the other calls receive nothing but the collection.
 */
#include "infrastructure/initializer/configure_services.h"

#include <cstdlib>

#include "application/debug_data/debug_data_service.h"
#include "application/lifecycle/windows_rendering_lifecycle_manager.h"
#include "application/services/halvex_image_picker.h"
#include "infrastructure/data_provider/app_configuration_repository_impl.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "infrastructure/data_provider/ble_gateway_settings_repository.h"
#include "infrastructure/data_provider/device_profile_repository_impl.h"
#include "infrastructure/data_provider/maintenance_notification_repository.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "infrastructure/database/database_initialization_service.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/log_search_job/log_search_job_repository_impl.h"
#include "infrastructure/data_access/report_job/report_data_repository_impl.h"
#include "infrastructure/data_access/user/database_user_dao.h"
#include "infrastructure/internet/internet_connection_services.h"
#include "infrastructure/platform/app_information_provider_impl.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/platform/os_api_impl.h"
#include "infrastructure/printer/qt_printer_driver.h"
#include "infrastructure/profiles/javascript_validator_registration.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "infrastructure/storage/file_services_impl.h"
#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_builder.h"
#include "infrastructure/sync_agent/sync_agent_controller_impl.h"
#include "shared/base/url_launcher.h"

namespace halvex::infrastructure {

// The argument is changed in place and returned by reference, so the caller can go on adding to
// it. The calls stand as separate statements and cannot all be chained, since
// addAppInformationProvider returns void.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  images::addHalvexImagePicker(services);
  feature_flags::addFeatureFlagRepository(services);
  files::addFileServices(services);
  addHapticFeedbackService(services);
  addInternetConnectionServices(services);
  storage::addLocalSettingsAsync(services);
  addOsApi(services);
  addOsIdentifierService(services);
  addPermissionsApi(services);
  storage::addSecureLocalSettings(services);
  settings::addSettingsRepository(services);
  storage::addStoragePathProvider(services);
  addUrlLauncher(services);
  addWakelockService(services);
  addAndroidNdefDeepLinking(services);
  settings::addAppInfoRepository(services);
  app_configuration::addLicenseRepository(services);
  addWindowsRenderingLifecycleManager(services);
  settings::addBleGatewaySettingsRepository(services);
  settings::addMaintenanceNotificationRepository(services);
  settings::addConnectNfcRepository(services);
  addDebugDataService(services);
  // DatabaseServiceImpl and DatabaseInitializationServiceImpl are both constructed with an
  // AppDatabaseProvider, so this call belongs together with their two registrations below.
  addAppDatabaseProvider(services);
  addDatabaseService(services);
  data_access::addLogSearchJobRepository(services);
  data_access::addDeviceDataJobRepositories(services);
  data_access::addReportDataRepository(services);
  database::addUserDao(services);
  addDatabaseInitializationService(services);
  addVolumeService(services);
  // Services of the other areas' tables whose implementations are here, each in its table's order.
  // Application:
  // the demo set-up (scripts/run) prints labels into PDF files when no label printer is installed.
  manufacturing::QtPrinterOptions printer;
  // The null test has to come first, because getenv returns null for an unset variable and the
  // second test reads its first character. Unset and empty are treated alike and leave pdfFolder
  // at its default; a value such as /tmp/labels becomes the folder. The variable is read when this
  // function runs, so it must be set before the services are configured.
  if (const char* folder = std::getenv("HALVEX_LABEL_PDF_FOLDER"); folder != nullptr && *folder != 0)
    printer.pdfFolder = folder;
  // Has to follow the environment check, since the options are handed over here and the local
  // variable ends with this function.
  manufacturing::addPrintingService(services, printer);
  settings::addBleGatewaySettingsService(services);
  app_configuration::addAppConfigurationRepository(services);
  // Cloud communication:
  sync_agent::addSyncAgentController(services);
  // Device communication:
  addDeviceProfileRepository(services);
  addJavaScriptValidator(services);
  addUiProfileRepository(services);
  // Shared:
  platform_information::addAppInformationProvider(services);
  return services;
}

}  // namespace halvex::infrastructure
