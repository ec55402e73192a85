/*
 * Stores log search events as jobs, sends them to the cloud and notes on the stored job how
 * sending went. create() yields an id, submit() sends one event and uses that id to update its
 * job, and publishAndSubmitUnsentEvents() feeds stored events through the same submit(). Failures
 * of storage or sending become log lines and return values instead of exceptions. The repository
 * may be null: events are then still sent, but nothing is stored or updated.
 */
#include "cloud_communication/log_search/log_search_job_service.h"

#include "application/cloud_communication/halvex_http_exception.h"
#include "application/feature_flags/feature_flag_repository.h"
#include "shared/env/shared_env.h"
#include "shared/async/tasks.h"
#include "shared/async/uncaught.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {
namespace {

// A job update that nobody waits for; its failure is logged with the given text.
QCoro::Task<void> updateQuietly(QCoro::Task<void> update, logging::LoggerPtr logger, std::string failureText) {
  // The task, the logger and the text are parameters by value, so they stay alive in this frame
  // after submit() has returned. Everything is caught because no caller awaits the result.
  try {
    co_await std::move(update);
  } catch (...) {
    logger->warning(failureText + "{Error}", {describeException(std::current_exception())});
  }
}

}  // namespace

LogSearchJobServiceImpl::LogSearchJobServiceImpl(std::shared_ptr<LogSearchApi> api,
                                                 std::shared_ptr<LogSearchJobRepository> repository,
                                                 logging::LoggerPtr logger)
    : api_(std::move(api)),
      repository_(std::move(repository)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("LogSearchJobServiceImpl")) {}

QCoro::Task<std::optional<std::int64_t>> LogSearchJobServiceImpl::create(LogSearchEventDto event) {
  // An empty result stands for both storage switched off and a failed store; submit() accepts
  // either and sends without updating a job.
  if (!repository_) co_return std::nullopt;
  std::optional<std::int64_t> id;
  try {
    auto task = repository_->store(std::move(event));
    id = co_await std::move(task);
  } catch (...) {
    logger_->debug("Failed to create Cloud Job Error: {Error}", {describeException(std::current_exception())});
    co_return std::nullopt;
  }
  logger_->debug("Created Cloud Job with Id: {Id}", {std::to_string(*id)});
  co_return id;
}

QCoro::Task<bool> LogSearchJobServiceImpl::submit(LogSearchEventDto event, std::optional<std::int64_t> jobId) {
  const std::string eventId = event.eventId.value_or("");
  // The handlers only note what happened and the code after them acts on it, since C++ does not
  // allow co_await inside a catch block.
  enum class Outcome { sent, noConnection, unauthorized, httpError, otherError } outcome = Outcome::sent;
  std::optional<int> status;
  std::string errorText;
  try {
    auto task = api_->submit(event);
    co_await std::move(task);
  } catch (const NoInternetConnectionException& e) {
    outcome = Outcome::noConnection;
    errorText = e.what();
  } catch (const HalvexHttpException& e) {
    status = e.statusValue();
    // An HTTP error without a status is not equal to 401 and so counts as httpError, as 500 does.
    outcome = status == 401 ? Outcome::unauthorized : Outcome::httpError;
    errorText = e.what();
  } catch (...) {
    outcome = Outcome::otherError;
    errorText = describeException(std::current_exception());
  }

  if (outcome == Outcome::sent) {
    logger_->debug("Submitted Log Event Successfully: {Payload}", {event.toPayload()});
    if (jobId && repository_) {
      // The event has already been delivered, so a failed update is only logged and the result
      // stays true.
      try {
        auto update = repository_->updateStatusSuccessful(*jobId);
        co_await std::move(update);
        logger_->debug("Updated Cloud Job Successfully: {Id}", {std::to_string(*jobId)});
      } catch (...) {
        logger_->warning("_updateJobSuccessful => updating log event search job successful {Error}",
                         {describeException(std::current_exception())});
      }
    }
    co_return true;
  }

  // jobId is tested for presence, not for its value: id 0 would still be updated below.
  if (!jobId || !repository_) {
    logger_->warning("Failed to submit {EventId} event {Error}", {eventId, errorText});
    co_return false;
  }
  const auto id = *jobId;
  switch (outcome) {
    case Outcome::noConnection:
      logger_->warning("Not submitting event due to missing internet connection {Error}", {errorText});
      // Not awaited: submit() can return false before the job has its new status, so callers must
      // not rely on that status yet.
      fireAndForget(updateQuietly(repository_->updateStatusError(id), logger_,
                                  "_updateJobFailedHttpError => updating log event search job failed due to http error "));
      break;
    case Outcome::unauthorized:
      logger_->warning("Not submitting event unauthorized request {Error}", {errorText});
      fireAndForget(updateQuietly(repository_->updateStatusAuthenticationError(id), logger_,
                                  "_updateJobFailedHttpError => updating log event search job failed due to http error "));
      break;
    case Outcome::httpError:
      logger_->warning("Failed to submit {EventId} event {Error}", {eventId, errorText});
      fireAndForget(updateQuietly(repository_->updateStatusHttpError(id, status), logger_,
                                  "_updateJobFailedHttpError => updating log event search job failed due to http error "));
      break;
    default:
      logger_->warning("Failed to submit {EventId} event {Error}", {eventId, errorText});
      // Same status update as for a missing connection; only the log texts differ.
      fireAndForget(updateQuietly(repository_->updateStatusError(id), logger_,
                                  "_updateJobFailed => updating log event search job failed due to an error "));
      break;
  }
  co_return false;
}

QCoro::Task<bool> LogSearchJobServiceImpl::publishAndSubmitUnsentEvents() {
  // Without a repository there are no stored events left to send, so this counts as success.
  if (!repository_) co_return true;
  // Stays empty if loading fails: the loop then does nothing, the cleanup still runs and the
  // result is false.
  UnsentLogSearchJobs jobs;
  bool loaded = true;
  try {
    auto task = repository_->loadUnsentJobs();
    jobs = co_await std::move(task);
  } catch (...) {
    loaded = false;
    logger_->error("Unable to load unsent Jobs {Error}", {describeException(std::current_exception())});
  }
  logger_->info("Found {Count} log search events to publish.", {std::to_string(jobs.events.size())});

  // Unreadable rows are skipped, not fatal: the rest is sent and the cleanup still runs, but the
  // run does not count as a full success.
  bool allSent = loaded && jobs.unreadable.empty();
  try {
    for (const auto& [id, event] : jobs.events) {
      // One event at a time, and a false result does not stop the rest: if the second of three
      // fails to send, the third is still tried and the run returns false.
      auto sending = submit(event, id);
      const bool sent = co_await std::move(sending);
      if (!sent) allSent = false;
    }
  } catch (...) {
    logger_->error("Failed to publish and submit unsent events {Error}", {describeException(std::current_exception())});
    allSent = false;
  }

  logger_->debug("Cleaning up LogSearchEvent jobs");
  // A failed cleanup does not change the result, which speaks only of loading and sending.
  try {
    auto cleanup = repository_->cleanup();
    co_await std::move(cleanup);
  } catch (...) {
    logger_->error("Failed to cleanup LogSearchEvent jobs {Error}", {describeException(std::current_exception())});
  }
  co_return allSent;
}

void addLogSearchJobService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<LogSearchJobService>([](ioc::ServiceProvider& locator) {
    auto flags = locator.get<feature_flags::FeatureFlagRepository>();
    // Read when the service is built, so a later change of the flag does not affect this instance.
    // With the flag off the repository is null: create() returns no id and submit() only sends.
    auto repository = flags->isEnabled(feature_flags::FeatureFlagName::logSearchJobSchedulingEnabled)
                          ? locator.get<LogSearchJobRepository>()
                          : nullptr;
    auto factory = ClientApiFactory::instance();
    auto api = std::make_shared<LogSearchApi>(factory->logSearchClient(),
                                              ClientApiFactory::logSearchConfiguration(env::SharedEnv::appKind()));
    return std::make_shared<LogSearchJobServiceImpl>(api, repository);
  });
}

}  // namespace halvex::cloud
