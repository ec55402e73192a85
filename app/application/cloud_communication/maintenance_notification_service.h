#pragma once
#include <functional>
#include <variant>

#include <QCoro/QCoroTask>

#include "domain/maintenance/cloud_status.h"
#include "shared/async/ports.h"
#include "shared/async/stream.h"

namespace halvex::cloud {

// The poller's first message: where the main worker sends its commands (cloud on or off).
struct MaintenanceNotificationInitial {
  SendPort commandPort;
};

using MaintenanceNotificationMessage = std::variant<MaintenanceNotificationInitial, MaintenanceNotification>;

// Follows the cloud's status on a worker of its own (at once, then periodically) and tells the
// main worker of maintenance and incidents.
class MaintenanceNotificationService {
public:
  virtual ~MaintenanceNotificationService() = default;
  // Every message of the poller (subscribe before initialize).
  virtual Subscription maintenanceNotificationStreamSubscription(
      std::function<void(const MaintenanceNotificationMessage&)> callback) = 0;
  virtual QCoro::Task<void> initialize() = 0;
  virtual void dispose() = 0;
};

}  // namespace halvex::cloud
