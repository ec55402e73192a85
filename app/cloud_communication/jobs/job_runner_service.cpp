#include "cloud_communication/jobs/job_runner_service.h"

#include "application/feature_flags/feature_flag_repository.h"
#include "application/sync_agent/sync_agent_controller.h"
#include "cloud_communication/base/cloud_communication_guard.h"
#include "cloud_communication/jobs/background_jobs.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

JobRunnerService& JobRunnerService::instance() {
  ioc::serviceLocator();  // its services come from the locator: using it before start-up is an error
  static JobRunnerService runner;
  return runner;
}

QCoro::Task<bool> JobRunnerService::shouldRunUploadJob() {
  // Services are taken from the locator of the moment, so that a rebuilt locator is followed.
  auto locator = ioc::serviceLocator();
  CloudCommunicationGuard guard;
  const bool allowed = co_await guard.isAllowed();
  if (!allowed) co_return false;
  auto flags = locator->get<feature_flags::FeatureFlagRepository>();
  using feature_flags::FeatureFlagName;
  co_return flags->isEnabled(FeatureFlagName::logSearchJobSchedulingEnabled) ||
      flags->isEnabled(FeatureFlagName::deviceDataJobSchedulingEnabled) ||
      flags->isEnabled(FeatureFlagName::reportJobSchedulingEnabled);
}

QCoro::Task<void> JobRunnerService::scheduleUploadJob() {
  const bool run = co_await shouldRunUploadJob();
  if (!run) co_return;
  auto controller = ioc::serviceLocator()->get<sync_agent::SyncAgentController>();
  co_await controller->schedule(uploadJobDescriptor());
}

QCoro::Task<void> scheduleLoggingFailure(std::function<QCoro::Task<void>()> schedule, logging::LoggerPtr logger) {
  std::optional<std::string> failure;
  try {
    auto scheduling = schedule();
    co_await std::move(scheduling);
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  if (failure) logger->error("Error scheduling a upload background job: {Error}", {*failure});
}

// Identifies the operating system for the mobile background upload; there is none on the desktop.
QCoro::Task<void> JobRunnerService::runUploadJobOnIos() { co_return; }

}  // namespace halvex::cloud
