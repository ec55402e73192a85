#include "cloud_communication/jobs/background_jobs.h"

#include "application/database/database_service.h"
#include "application/device_data/device_data_job_service.h"
#include "application/feature_flags/feature_flag_repository.h"
#include "application/report/report_service.h"
#include "application/sync_agent/sync_agent_protocol.h"
#include "application/sync_agent/upload_job.h"
#include "cloud_communication/base/cloud_communication_guard.h"
#include "cloud_communication/log_search/log_search_job_service.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

namespace {

using feature_flags::FeatureFlagName;

// The guard is taken by value, so the coroutine holds its own share of it while suspended. The
// publish functions below do the same with their services.
QCoro::Task<bool> allowed(std::shared_ptr<CloudCommunicationGuard> guard) {
  const bool yes = co_await guard->isAllowed();
  co_return yes;
}

QCoro::Task<bool> publishDeviceData(std::shared_ptr<device_data::DeviceDataJobService> service) {
  const bool sent = co_await service->publishDeviceDataAndCleanUp();
  co_return sent;
}

QCoro::Task<bool> publishLogSearch(std::shared_ptr<LogSearchJobService> service) {
  const bool sent = co_await service->publishAndSubmitUnsentEvents();
  co_return sent;
}

// Queued reports belong to a user: the agent sends those of the user the program last cached.
QCoro::Task<bool> publishReports(std::shared_ptr<report::ReportService> service,
                                 std::shared_ptr<device_data::CloudUserCache> users) {
  // Without a cached user the id stays empty, and the report service is still called, with no user
  // id.
  auto asking = users->cachedUser();
  const auto user = co_await std::move(asking);
  std::optional<std::string> userId;
  if (user) userId = user->id;
  auto publishing = service->publishAndCleanupMidReportJobs(std::move(userId));
  const bool sent = co_await std::move(publishing);
  co_return sent;
}

// A part whose service this build does not register has no queue to send from.
QCoro::Task<bool> notInThisBuild(logging::LoggerPtr logger, std::string part) {
  logger->info("No " + part + " service in this build: nothing to publish.");
  // Answers true like a successful send, so an absent part is not reported as a failure.
  co_return true;
}

QCoro::Task<std::shared_ptr<sync_agent::BackgroundJob>> createUploadJob() {
  // The locator is read each time a job is built, so a new job takes the services registered at
  // that moment.
  auto locator = ioc::serviceLocator();
  auto flags = locator->get<feature_flags::FeatureFlagRepository>();
  auto guard = std::make_shared<CloudCommunicationGuard>();
  auto logger = logging::LoggerFactoryInstance::getLoggerByName("UploadJob");

  sync_agent::UploadJob::Parts parts;
  // The closures are plain lambdas that pass copies to a free coroutine. If a lambda were the
  // coroutine itself, its captures would live in the lambda object and could be gone after a
  // suspension.
  parts.cloudAllowed = [guard] { return allowed(guard); };
  // The flags are read when the job calls this, not when it is built, so a switch changed in
  // between counts.
  parts.flags = [flags] {
    // The values are positional: reports, device data, log search.
    return sync_agent::UploadJob::Flags{flags->isEnabled(FeatureFlagName::reportJobSchedulingEnabled),
                                        flags->isEnabled(FeatureFlagName::deviceDataJobSchedulingEnabled),
                                        flags->isEnabled(FeatureFlagName::logSearchJobSchedulingEnabled)};
  };
  // Both services are required, because publishReports needs the cached user to choose whose
  // reports to send.
  if (locator->isRegistered<report::ReportService>() && locator->isRegistered<device_data::CloudUserCache>()) {
    auto service = locator->get<report::ReportService>();
    auto users = locator->get<device_data::CloudUserCache>();
    parts.reports = [service, users] { return publishReports(service, users); };
  } else {
    parts.reports = [logger] { return notInThisBuild(logger, "report"); };
  }
  if (locator->isRegistered<device_data::DeviceDataJobService>()) {
    auto service = locator->get<device_data::DeviceDataJobService>();
    parts.deviceData = [service] { return publishDeviceData(service); };
  } else {
    parts.deviceData = [logger] { return notInThisBuild(logger, "device data"); };
  }
  auto logSearch = locator->get<LogSearchJobService>();
  parts.logSearch = [logSearch] { return publishLogSearch(logSearch); };
  // Without a database service closeDatabase stays unset.
  if (locator->isRegistered<DatabaseService>()) {
    auto database = locator->get<DatabaseService>();
    parts.closeDatabase = [database] { database->close(); };
  }
  co_return std::make_shared<sync_agent::UploadJob>(std::move(parts), logger);
}

}  // namespace

const sync_agent::BackgroundPeriodicJobDescriptor& uploadJobDescriptor() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const sync_agent::BackgroundPeriodicJobDescriptor descriptor{
      {sync_agent::kUploadJobId, [] { return createUploadJob(); }}};
  return descriptor;
}

std::vector<sync_agent::BackgroundJobDescriptor> backgroundJobs() { return {uploadJobDescriptor()}; }

QCoro::Task<bool> executeJob(std::string jobId) {
  // The registry lives in this coroutine's frame and so outlasts the building and running of the
  // job.
  const sync_agent::BackgroundJobRegistry registry(backgroundJobs());
  auto building = registry.getJob(jobId);
  auto job = co_await std::move(building);
  // A job that returns false is logged as failed; one that throws skips both log lines and the
  // exception goes to the caller.
  const bool succeeded = co_await job->execute();
  auto logger = logging::LoggerFactoryInstance::getLoggerByName("background_jobs.executeJob");
  if (succeeded) logger->info("Background job " + jobId + " was executed successfully.");
  else logger->warning("Background job " + jobId + " failed.");
  co_return succeeded;
}

}  // namespace halvex::cloud
