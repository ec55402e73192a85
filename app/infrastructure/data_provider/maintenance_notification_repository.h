/*
 * Declares the store for the cloud maintenance notice as an interface and its implementation,
 * which has no fields of its own and so keeps nothing between calls. The notice and the time are
 * set and read independently of each other.
 */
#pragma once
#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "domain/maintenance/cloud_status.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::settings {

// The last cloud maintenance notice and when it was last refreshed, kept across restarts.
class MaintenanceNotificationRepository {
public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~MaintenanceNotificationRepository() = default;
  // Gives none when no complete notice is stored; the implementation throws when the stored
  // address is malformed.
  virtual QCoro::Task<std::optional<cloud::MaintenanceNotification>> getMaintenanceNotification() = 0;
  virtual QCoro::Task<void> setMaintenanceNotification(cloud::MaintenanceNotification notification) = 0;
  // None means no time was stored; text that is not a date throws.
  virtual QCoro::Task<std::optional<TimePoint>> getTimeSinceLive() = 0;
  virtual QCoro::Task<void> setTimeSinceLive(TimePoint time) = 0;
};

class MaintenanceNotificationRepositoryImpl final : public MaintenanceNotificationRepository {
public:
  QCoro::Task<std::optional<cloud::MaintenanceNotification>> getMaintenanceNotification() override;
  QCoro::Task<void> setMaintenanceNotification(cloud::MaintenanceNotification notification) override;
  QCoro::Task<std::optional<TimePoint>> getTimeSinceLive() override;
  QCoro::Task<void> setTimeSinceLive(TimePoint time) override;
};

void addMaintenanceNotificationRepository(ioc::ServiceCollection& services);

}  // namespace halvex::settings
