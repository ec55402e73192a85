/*
 * Names job statuses, parses those names back and lists the cleanup rules per job kind.
 */
#include "application/cloud_job/cloud_job.h"

namespace halvex {

const char* cloudJobStatusName(CloudJobStatus status) {
  switch (status) {
    case CloudJobStatus::pending: return "pending";
    case CloudJobStatus::sent: return "sent";
    case CloudJobStatus::authenticationError: return "authenticationError";
    case CloudJobStatus::httpError: return "httpError";
    case CloudJobStatus::error: return "error";
  }
  return "pending";
}

CloudJobStatus cloudJobStatusFromName(const std::string& name) {
  for (auto status : {CloudJobStatus::pending, CloudJobStatus::sent, CloudJobStatus::authenticationError,
                      CloudJobStatus::httpError, CloudJobStatus::error}) {
    // Compares with the names made above, so both directions agree; a new status must join this
    // list too, or its name throws.
    if (name == cloudJobStatusName(status)) return status;
  }
  throw std::invalid_argument("Not a job status: " + name);
}

std::vector<JobCleanupRule> standardJobCleanupRules() {
  // The threshold is 24 * 90 = 2160 hours, converted implicitly to the rule's seconds: 7,776,000.
  return {StatusSentRule{}, OlderThanThresholdRule{std::chrono::hours(24 * 90)}, RetryCountRule{20},
          HttpErrorCodesRule{{400, 404, 405, 413, 410}}};
}

std::vector<JobCleanupRule> reportJobCleanupRules() {
  return {StatusSentRule{}, OlderThanThresholdRule{std::chrono::hours(24 * 90)}};
}

}  // namespace halvex
