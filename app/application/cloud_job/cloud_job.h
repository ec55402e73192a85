#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/async/clock.h"

namespace halvex {

// The state of one upload job. A job is unsent while it is anything but `sent`.
enum class CloudJobStatus { pending, sent, authenticationError, httpError, error };

const char* cloudJobStatusName(CloudJobStatus status);
// Fails with std::invalid_argument for a name that is not a member.
CloudJobStatus cloudJobStatusFromName(const std::string& name);

// What a failure without an HTTP status does to the code of an earlier failure.
enum class MissingHttpCode { keepEarlier, clear };

// One upload job: the state every queued item carries.
struct CloudJob {
  std::optional<std::int64_t> id;
  int retryCount = 0;
  CloudJobStatus status = CloudJobStatus::pending;
  std::optional<int> httpErrorCode;
  std::chrono::system_clock::time_point createdOn = clockNow();

  // Keeps id, and the old retry count and HTTP code where none is given (a copy cannot clear the
  // HTTP code).
  CloudJob copyWith(CloudJobStatus newStatus, std::optional<int> newRetryCount = std::nullopt,
                    std::optional<int> newHttpErrorCode = std::nullopt) const {
    CloudJob copy = *this;
    copy.status = newStatus;
    if (newRetryCount) copy.retryCount = *newRetryCount;
    if (newHttpErrorCode) copy.httpErrorCode = newHttpErrorCode;
    return copy;
  }
  bool operator==(const CloudJob&) const = default;
};

// The rules by which each job kind deletes finished and stale jobs.
struct StatusSentRule {};
struct OlderThanThresholdRule {
  std::chrono::seconds threshold;
};
struct RetryCountRule {
  int maxRetries;
};
struct HttpErrorCodesRule {
  std::vector<int> codes;
};
using JobCleanupRule = std::variant<StatusSentRule, OlderThanThresholdRule, RetryCountRule, HttpErrorCodesRule>;

// The rules of every kind but reports: sent, older than 90 days, more than 20 retries, and the
// answers that will never succeed (400, 404, 405, 413, 410).
std::vector<JobCleanupRule> standardJobCleanupRules();
// Reports keep their failed uploads: sent and older than 90 days only.
std::vector<JobCleanupRule> reportJobCleanupRules();

// Above this many jobs of one kind, only the newest kKeptJobs stay.
inline constexpr int kJobSizeLimit = 500;
inline constexpr int kKeptJobs = 400;

// Why a cleanup deleted an unsent job.
enum class JobDeletionReason { cleanup, reduceSize };
inline const char* jobDeletionReasonName(JobDeletionReason reason) {
  return reason == JobDeletionReason::cleanup ? "cleanup" : "reduceSize";
}

// Writes a job's state (retry count, status, HTTP code) into its stored row.
class CloudJobRepository {
public:
  virtual ~CloudJobRepository() = default;
  // Fails for a job that was never stored.
  virtual QCoro::Task<void> update(CloudJob job) = 0;
};

}  // namespace halvex
