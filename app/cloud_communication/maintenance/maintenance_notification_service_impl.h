/*
 * Declares the request for the cloud's maintenance status and the service that repeats it from a
 * worker. The service owns the worker and both ports on the main side, while the API object is
 * created and used inside the worker. Subscribers get messages as soon as the worker reports,
 * which needs `initialize` to have run; `dispose` ends the traffic.
 */
#pragma once
#include <chrono>
#include <memory>
#include <optional>

#include "application/cloud_communication/maintenance_notification_service.h"
#include "application/services/internet/internet_connection_services.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "cloud_communication/base/cloud_communication_guard.h"
#include "cloud_communication/base/http/default_http_client.h"
#include "halvex_logging/logger.h"
#include "shared/async/worker.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// GET "api/base/v1/cloudstatus" on the backend-for-frontend. The status page from the answer is
// taken only when it is an https address; else the default page.
class MaintenanceNotificationApi {
public:
  MaintenanceNotificationApi(std::shared_ptr<HalvexHttpClient> client, std::string defaultStatusPage)
      : client_(std::move(client)), defaultStatusPage_(std::move(defaultStatusPage)) {}
  // Throws instead of answering unknown when the status cannot be read; the caller decides what
  // subscribers see.
  QCoro::Task<MaintenanceNotification> getMaintenanceNotificationStatus();

private:
  std::shared_ptr<HalvexHttpClient> client_;
  std::string defaultStatusPage_;
};

// Its port listener and setting listener capture `this`, so both must be shut down before the
// members go; the destructor does so through `dispose`.
class MaintenanceNotificationServiceImpl final : public MaintenanceNotificationService {
public:
  // `internet` is stateless and asked from the poller's worker too.
  MaintenanceNotificationServiceImpl(std::shared_ptr<settings::GeneralSettingsServices> settings,
                                     std::shared_ptr<CloudCommunicationGuard> guard,
                                     std::shared_ptr<InternetConnectionServices> internet,
                                     std::chrono::milliseconds period = std::chrono::seconds(900),
                                     logging::LoggerPtr logger = nullptr);
  ~MaintenanceNotificationServiceImpl() override;

  Subscription maintenanceNotificationStreamSubscription(
      std::function<void(const MaintenanceNotificationMessage&)> callback) override;
  QCoro::Task<void> initialize() override;
  void dispose() override;

private:
  QCoro::Task<void> forwardSetting(bool enabled);

  std::shared_ptr<settings::GeneralSettingsServices> settings_;
  std::shared_ptr<CloudCommunicationGuard> guard_;
  std::shared_ptr<InternetConnectionServices> internet_;
  std::chrono::milliseconds period_;
  logging::LoggerPtr logger_;
  // Exists from construction on; both the worker and `forwardSetting` send into it.
  std::unique_ptr<ReceivePort> mainPort_;
  std::unique_ptr<ReceivePort> errorPort_;
  std::unique_ptr<Worker> poller_;
  // Usable only after `pollerReady_` has completed; the worker's initial message sets it.
  SendPort commandPort_;
  Completer<void> pollerReady_;
  Subscription settingSubscription_;
  BroadcastSubject<MaintenanceNotificationMessage> messages_;
};

ioc::ServiceCollection& addMaintenanceNotificationService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
