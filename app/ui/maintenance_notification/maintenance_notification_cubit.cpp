/*
 * Keeps the last known cloud status and its page address, stores them in the repository and emits
 * them as state. The setup reads the stored notice first and only then subscribes and starts the
 * service, so an old notice cannot overwrite a newer report. An incoming report is either saved
 * and emitted or, when its status is unknown, used to check whether the stored notice has expired.
 */
#include "ui/maintenance_notification/maintenance_notification_cubit.h"

#include <QUrl>

#include "shared/async/clock.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {

bool isHttpsAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  return parsed.isValid() && parsed.scheme() == "https" && !parsed.host().isEmpty();
}

MaintenanceNotificationCubit::MaintenanceNotificationCubit(
    std::shared_ptr<settings::MaintenanceNotificationRepository> repository,
    std::shared_ptr<cloud::MaintenanceNotificationService> service, std::string defaultStatusPageUrl)
    : SafeCubit(MaintenanceNotificationState{cloud::CloudStatus::up, defaultStatusPageUrl}),
      repository_(std::move(repository)),
      service_(std::move(service)),
      defaultStatusPageUrl_(std::move(defaultStatusPageUrl)) {}

// The listener calls shared_from_this(), which needs an owning shared pointer, so it starts here
// and not in the constructor.
std::shared_ptr<MaintenanceNotificationCubit> MaintenanceNotificationCubit::create(
    std::shared_ptr<settings::MaintenanceNotificationRepository> repository,
    std::shared_ptr<cloud::MaintenanceNotificationService> service, std::string defaultStatusPageUrl) {
  auto cubit = std::make_shared<MaintenanceNotificationCubit>(std::move(repository), std::move(service),
                                                              std::move(defaultStatusPageUrl));
  fireAndForget(cubit->setupListener());
  return cubit;
}

QCoro::Task<void> MaintenanceNotificationCubit::setupListener() {
  auto self = shared_from_this();
  auto storedTime = co_await repository_->getTimeSinceLive();
  // With no stored time, the 24 hours begin now.
  if (!storedTime) co_await repository_->setTimeSinceLive(clockNow());
  auto stored = co_await repository_->getMaintenanceNotification();
  if (stored) emitState({stored->status, stored->statusPageUrl});
  if (isClosed()) co_return;
  // The subscription belongs to this object; a strong pointer in its handler could keep the cubit
  // alive through itself.
  std::weak_ptr<MaintenanceNotificationCubit> weak = self;
  subscription_ = service_->maintenanceNotificationStreamSubscription(
      [weak](const cloud::MaintenanceNotificationMessage& message) {
        const auto* report = std::get_if<cloud::MaintenanceNotification>(&message);
        if (report == nullptr) return;
        fireAndForget(handleReport(weak, *report));
      });
  co_await service_->initialize();
}

// The report is taken by value because the coroutine can outlive the message reference given to
// the handler.
QCoro::Task<void> MaintenanceNotificationCubit::handleReport(std::weak_ptr<MaintenanceNotificationCubit> weak,
                                                             cloud::MaintenanceNotification report) {
  auto self = weak.lock();
  if (!self || self->isClosed()) co_return;
  if (report.status != cloud::CloudStatus::unknown) {
    co_await self->updateTo(report);
    co_return;
  }
  // Unknown: the last known notice may be stale; it expires 24 whole hours after it arrived.
  const auto now = clockNow();
  auto stored = co_await self->repository_->getTimeSinceLive();
  const auto since = stored.value_or(now);
  // The cast drops fractions: 23 h 59 min counts as 23 and keeps the notice, 24 h 0 min ends it.
  // Without a stored time the difference is zero, so the notice stays.
  if (std::chrono::duration_cast<std::chrono::hours>(now - since).count() >= 24) {
    cloud::MaintenanceNotification up{cloud::CloudStatus::up, self->defaultStatusPageUrl_};
    co_await self->updateTo(std::move(up));
  }
}

QCoro::Task<void> MaintenanceNotificationCubit::updateTo(cloud::MaintenanceNotification notification) {
  // The time is taken before the awaits, so slow storage does not shift the moment of arrival.
  const auto now = clockNow();
  co_await repository_->setMaintenanceNotification(notification);
  co_await repository_->setTimeSinceLive(now);
  emitState({notification.status, notification.statusPageUrl});
}

QCoro::Task<bool> MaintenanceNotificationCubit::openStatusPage(std::shared_ptr<UrlLauncher> launcher) const {
  const std::string url = state().statusPageUrl;
  if (!isHttpsAddress(url)) {
    logging::LoggerFactoryInstance::getLoggerByName("MaintenanceNotificationCubit")
        ->warning("Status page not opened: not an https address");
    co_return false;
  }
  auto opening = launcher->launch(url);
  const bool opened = co_await std::move(opening);
  co_return opened;
}

void MaintenanceNotificationCubit::close() {
  if (isClosed()) return;
  // Reports are cut off before the service is disposed of; a second close() returns above.
  subscription_.cancel();
  service_->dispose();
  SafeCubit::close();
}

}  // namespace halvex::ui
