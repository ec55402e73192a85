/*
 * Gathers the registrations of the cloud-communication services into one call. Each add function
 * receives the same collection, and that collection is returned so that calls can be chained.
 * Registration hands over factories, which look up their own dependencies in the locator when they
 * run.
 */
#include "cloud_communication/initializer/configure_services.h"

#include "cloud_communication/base/remote_logout_listener_impl.h"
#include "cloud_communication/device/cloud_device_repositories.h"
#include "cloud_communication/group/group_repository.h"
#include "cloud_communication/initializer/cloud_initializer.h"
#include "cloud_communication/maintenance/maintenance_notification_service_impl.h"
#include "cloud_communication/version_checker/version_checker_service.h"
#include "cloud_communication/user/registration/registration_service_impl.h"
#include "cloud_communication/report/report_repository.h"
#include "cloud_communication/report/report_service_impl.h"
#include "cloud_communication/user/repository/cloud_user_cache.h"
#include "cloud_communication/user/repository/halvex_cloud_user_repository.h"
#include "cloud_communication/user/service/authentication_service_impl.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "cloud_communication/log_search/log_search_job_service.h"

namespace halvex::cloud {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  // The background agent's controller is registered with its implementation, in the
  // infrastructure's table.
  addAuthenticationService(services);
  addHalvexCloudGroupRepository(services);
  addHalvexCloudUserRepository(services);
  addCloudClientRepository(services);
  addCloudDeviceRepository(services);
  addOutboxCloudServices(services);
  // This registration is asynchronous because building the initializer awaits the
  // SyncAgentController.
  addCloudInitializerAsync(services);
  addVersionCheckerService(services);
  // Two users rely on this service without asking whether it is registered: the factory of the
  // log-search events service and the building of the upload job.
  addLogSearchJobService(services);
  addLogSearchEventsService(services);
  addRemoteLogoutListener(services);
  addReportRepository(services);
  addMaintenanceNotificationService(services);
  addRegistrationService(services);
  addReportService(services);
  // The caller's own collection comes back, not a copy, so further registrations land in the same
  // place.
  return services;
}

}  // namespace halvex::cloud
