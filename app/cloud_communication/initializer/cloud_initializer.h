#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "application/sync_agent/sync_agent_controller.h"
#include "shared/async/stream.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Brings up the cloud side at start-up: the background agent's scheduled task and its readiness,
// the signed-in user stream. A failure propagates to start-up, which reports it as unrecoverable;
// an agent that does not signal ready in time is logged and the start goes on without it.
class CloudInitializer {
public:
  virtual ~CloudInitializer() = default;
  virtual QCoro::Task<void> initialize() = 0;
};

// Brings the background agent into line with the cloud connection setting, and has the upload job
// scheduled whenever uploading becomes possible: when a user signs in and when the cloud connection
// is switched on.
class CloudInitializerImpl final : public CloudInitializer {
public:
  // scheduleUploadJob: asks the agent to schedule the upload (the job runner's in the program).
  CloudInitializerImpl(std::shared_ptr<sync_agent::SyncAgentController> controller,
                       std::shared_ptr<AuthenticationService> authentication,
                       std::function<QCoro::Task<void>()> scheduleUploadJob);
  ~CloudInitializerImpl() override { userSubscription_.cancel(); }

  QCoro::Task<void> initialize() override;
  // The controller's callback after it started (true) or stopped (false) the agent.
  QCoro::Task<void> scheduleBackgroundJobs(bool cloudEnabled);

private:
  std::shared_ptr<sync_agent::SyncAgentController> controller_;
  std::shared_ptr<AuthenticationService> authentication_;
  std::function<QCoro::Task<void>()> scheduleUploadJob_;
  Subscription userSubscription_;
};

class CloudInitializerFactory {
public:
  static QCoro::Task<std::shared_ptr<CloudInitializer>> create(ioc::ServiceProvider& locator);
};

ioc::ServiceCollection& addCloudInitializerAsync(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
