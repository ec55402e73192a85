#include "infrastructure/data_access/cloud_job/cloud_job_outcome_writer.h"

#include "infrastructure/data_access/cloud_job/job_cleanup.h"

namespace halvex::data_access {

QCoro::Task<bool> CloudJobOutcomeWriterImpl::markSent(std::int64_t jobId) {
  auto database = database_->instance();
  // Retried: a write lost to a lock held by the agent would leave the job to be uploaded twice.
  auto task = database->withRetry<bool>([jobId](SqlDatabase& db) { return CloudJobDao::markSent(db, jobId); });
  co_return co_await std::move(task);
}

QCoro::Task<bool> CloudJobOutcomeWriterImpl::recordFailure(std::int64_t jobId, CloudJobStatus status,
                                                           std::optional<int> httpErrorCode, MissingHttpCode missing) {
  auto database = database_->instance();
  auto task = database->withRetry<bool>([jobId, status, httpErrorCode, missing](SqlDatabase& db) {
    return CloudJobDao::recordFailure(db, jobId, status, httpErrorCode, missing);
  });
  co_return co_await std::move(task);
}

}  // namespace halvex::data_access
