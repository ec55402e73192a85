#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/maintenance_notification_service.h"
#include "infrastructure/data_provider/maintenance_notification_repository.h"
#include "shared/base/url_launcher.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct MaintenanceNotificationState {
  cloud::CloudStatus status = cloud::CloudStatus::up;
  std::string statusPageUrl;
  bool operator==(const MaintenanceNotificationState&) const = default;
};

// The cloud's maintenance notice for the whole application: the last known notice shows at once
// after a restart, "unknown" reports keep it for 24 hours from when it was received, then it
// gives way to "up". Times come from the ambient clock.
class MaintenanceNotificationCubit final : public SafeCubit<MaintenanceNotificationState>,
                                           public std::enable_shared_from_this<MaintenanceNotificationCubit> {
public:
  // Call start() once the holder is owned by a shared pointer.
  MaintenanceNotificationCubit(std::shared_ptr<settings::MaintenanceNotificationRepository> repository,
                               std::shared_ptr<cloud::MaintenanceNotificationService> service,
                               std::string defaultStatusPageUrl);
  static std::shared_ptr<MaintenanceNotificationCubit> create(
      std::shared_ptr<settings::MaintenanceNotificationRepository> repository,
      std::shared_ptr<cloud::MaintenanceNotificationService> service, std::string defaultStatusPageUrl);

  // Resolves when the stored notice is read and the poller started.
  QCoro::Task<void> setupListener();
  // Opens the status page, only when it is an https address.
  QCoro::Task<bool> openStatusPage(std::shared_ptr<UrlLauncher> launcher) const;

  void close() override;

private:
  static QCoro::Task<void> handleReport(std::weak_ptr<MaintenanceNotificationCubit> weak,
                                        cloud::MaintenanceNotification report);
  QCoro::Task<void> updateTo(cloud::MaintenanceNotification notification);

  std::shared_ptr<settings::MaintenanceNotificationRepository> repository_;
  std::shared_ptr<cloud::MaintenanceNotificationService> service_;
  std::string defaultStatusPageUrl_;
  Subscription subscription_;
};

// Whether an address may be opened as a status page.
bool isHttpsAddress(const std::string& url);

}  // namespace halvex::ui
