#include "cloud_communication/initializer/cloud_initializer.h"

#include "cloud_communication/jobs/job_runner_service.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

namespace {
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
  co_await std::move(initializing);
  // The cached user comes first, then every change; a sign-out schedules nothing.
  userSubscription_ = authentication_->userStream().listen([this](const std::optional<HalvexCloudUserDto>& user) {
    if (user) fireAndForget(scheduleUploadJob_());
  });
}

QCoro::Task<void> CloudInitializerImpl::scheduleBackgroundJobs(bool cloudEnabled) {
  if (!cloudEnabled) co_return;
  logging::LoggerFactoryInstance::getLoggerByName("CloudInitializer")
      ->info("Cloud Enabled changed - Scheduling background jobs for cloud communication.");
  auto scheduling = scheduleUploadJob_();
  co_await std::move(scheduling);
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
