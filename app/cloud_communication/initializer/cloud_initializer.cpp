#include "cloud_communication/initializer/cloud_initializer.h"

#include "cloud_communication/jobs/job_runner_service.h"
#include "hostlink/ready_event.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

namespace {
logging::LoggerPtr logger() { return logging::LoggerFactoryInstance::getLoggerByName("CloudInitializer"); }

QCoro::Task<void> scheduleThroughJobRunner() {
  auto& runner = JobRunnerService::instance();
  co_await runner.scheduleUploadJob();
  co_await runner.runUploadJobOnIos();
}
}  // namespace

CloudInitializerImpl::CloudInitializerImpl(std::shared_ptr<sync_agent::SyncAgentController> controller,
                                           std::shared_ptr<AuthenticationService> authentication,
                                           std::function<QCoro::Task<void>()> scheduleUploadJob)
    : controller_(std::move(controller)),
      authentication_(std::move(authentication)),
      scheduleUploadJob_(std::move(scheduleUploadJob)) {}

QCoro::Task<void> CloudInitializerImpl::initialize() {
  auto initializing = controller_->initialize([this](bool enabled) { return scheduleBackgroundJobs(enabled); });
  try {
    co_await std::move(initializing);
  } catch (const hostlink::TimeoutException& timeout) {
    // The agent only uploads what the outbox keeps: one that is slow to start (a busy machine) or
    // missing must not keep the user out of the program. Its jobs are asked for again at sign-in,
    // and go to it once it signals ready.
    logger()->error("The background agent is not ready; the program starts without it, uploads wait for it: {Reason}",
                    {std::string(timeout.what())});
  }
  // The cached user comes first, then every change; a sign-out schedules nothing.
  userSubscription_ = authentication_->userStream().listen([this](const std::optional<HalvexCloudUserDto>& user) {
    // An agent that does not answer costs the uploads of this sign-in, never the window.
    if (user) fireAndForget(scheduleLoggingFailure(scheduleUploadJob_, logger()));
  });
}

QCoro::Task<void> CloudInitializerImpl::scheduleBackgroundJobs(bool cloudEnabled) {
  if (!cloudEnabled) co_return;
  logger()->info("Cloud Enabled changed - Scheduling background jobs for cloud communication.");
  co_await scheduleLoggingFailure(scheduleUploadJob_, logger());
}

QCoro::Task<std::shared_ptr<CloudInitializer>> CloudInitializerFactory::create(ioc::ServiceProvider& locator) {
  auto controller = co_await locator.getAsync<sync_agent::SyncAgentController>();
  auto authentication = locator.get<AuthenticationService>();
  JobRunnerService::instance();
  co_return std::make_shared<CloudInitializerImpl>(std::move(controller), std::move(authentication),
                                                   scheduleThroughJobRunner);
}

ioc::ServiceCollection& addCloudInitializerAsync(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependenciesAsync<CloudInitializer>(
      [](ioc::ServiceProvider& locator) { return CloudInitializerFactory::create(locator); });
}

}  // namespace halvex::cloud
