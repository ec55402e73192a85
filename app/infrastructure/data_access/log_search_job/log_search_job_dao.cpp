/*
 * Keeps log search events in log_search_job, each under the id of a cloud_job row that carries its
 * status. Methods take the database from the provider, hand it a lambda with the SQL and await the
 * result. Creation and status changes go through withRetry, loading and cleanup through run. The
 * three failure setters share recordFailure, and a status change touches the job only, not the
 * stored event text.
 */
#include "infrastructure/data_access/log_search_job/log_search_job_dao.h"

#include "infrastructure/data_access/cloud_job/job_cleanup.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::data_access {

LogSearchJobDao::LogSearchJobDao(std::shared_ptr<AppDatabaseProvider> database, logging::LoggerPtr logger)
    : database_(std::move(database)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("LogSearchJobDao")) {}

QCoro::Task<std::int64_t> LogSearchJobDao::create(std::string eventJson) {
  // Read once outside the lambda, so a repeated attempt stores the same creation time. The text is
  // captured by copy and not moved out, because the lambda may run more than once.
  const auto now = clockNow();
  auto database = database_->instance();
  auto task = database->withRetry<std::int64_t>(
      [eventJson, now](SqlDatabase& db) {
        // The job row must come first: its new id becomes the key of the event row.
        const auto job = CloudJobDao::insertNew(db, now);
        db.execute("INSERT INTO log_search_job (id, event_json_string) VALUES (?, ?)", {*job.id, eventJson});
        return *job.id;
      },
      3, true);
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<std::map<std::int64_t, std::string>> LogSearchJobDao::loadUnsentJobs() {
  auto database = database_->instance();
  auto task = database->run<std::map<std::int64_t, std::string>>([](SqlDatabase& db) {
    std::map<std::int64_t, std::string> jobs;
    // IS NOT also matches a NULL status, which <> would silently leave out: jobs with NULL or
    // 'error' load, those with 'sent' do not. The map hands them on in ascending id order.
    for (const auto& row : db.query("SELECT l.id AS id, l.event_json_string AS event FROM log_search_job l "
                                    "INNER JOIN cloud_job c ON c.id = l.id WHERE c.status IS NOT 'sent'"))
      jobs.emplace(row.integer("id"), row.text("event"));
    return jobs;
  });
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<void> LogSearchJobDao::setStatusSent(std::int64_t id) {
  auto database = database_->instance();
  auto task = database->withRetry<void>([id](SqlDatabase& db) { CloudJobDao::markSent(db, id); });
  co_await std::move(task);
}

// An unknown id raises an error instead of passing as an update of nothing. Only httpError asks
// for a missing code to be cleared; the other statuses bring no code and ask to keep the earlier
// one, so a 503 is meant to outlast a later setStatusError.
QCoro::Task<void> LogSearchJobDao::recordFailure(std::int64_t id, CloudJobStatus status, std::optional<int> httpStatus) {
  auto database = database_->instance();
  auto task = database->withRetry<void>([id, status, httpStatus](SqlDatabase& db) {
    if (db.query("SELECT id FROM cloud_job WHERE id = ?", {id}).empty())
      throw std::runtime_error("No cloud job with id " + std::to_string(id));
    // The HTTP error writes its code as given, none as NULL.
    CloudJobDao::recordFailure(db, id, status, httpStatus,
                               status == CloudJobStatus::httpError ? MissingHttpCode::clear : MissingHttpCode::keepEarlier);
  });
  co_await std::move(task);
}

QCoro::Task<void> LogSearchJobDao::setStatusError(std::int64_t id) {
  co_await recordFailure(id, CloudJobStatus::error, std::nullopt);
}

QCoro::Task<void> LogSearchJobDao::setStatusAuthenticationError(std::int64_t id) {
  co_await recordFailure(id, CloudJobStatus::authenticationError, std::nullopt);
}

// The code comes before the id, the reverse of the repository's updateStatusHttpError; two plain
// integers in the wrong order would still compile.
QCoro::Task<void> LogSearchJobDao::setStatusHttpError(std::optional<int> httpStatus, std::int64_t id) {
  co_await recordFailure(id, CloudJobStatus::httpError, httpStatus);
}

QCoro::Task<int> LogSearchJobDao::cleanup(std::vector<JobCleanupRule> rules) {
  const auto now = clockNow();
  auto database = database_->instance();
  auto task = database->run<JobCleanupResult>([rules, now](SqlDatabase& db) {
    // Deletions by rule and over the size limit share one transaction, so an error during the
    // second also undoes the first.
    return db.transaction([&] { return cleanupJobs(db, "log_search_job", "id", rules, now); });
  });
  const auto result = co_await std::move(task);
  logger_->debug("Cleaned up {Count} Log Search jobs", {std::to_string(result.deletedByRules)});
  if (result.deletedForSize > 0)
    logger_->debug("Cleaned up {Count} stale Log Search jobs", {std::to_string(result.deletedForSize)});
  // Both kinds count: 4 deleted by rules and 2 for size answer 6, though the log lists them
  // separately.
  co_return result.deletedByRules + result.deletedForSize;
}

}  // namespace halvex::data_access
