#pragma once
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/report/mid_report.h"
#include "shared/async/stream.h"

namespace halvex::report {

using MidReportQueuingError = TypedError<MidReportQueuingException>;

// The one entry for MID reports that go to the cloud: upload at once, queue, publish the queue,
// count and delete a user's queued reports, and tell listeners when the queue changed.
class ReportService {
public:
  virtual ~ReportService() = default;
  virtual QCoro::Task<Result<ReportIdentification, MidReportError>> uploadMidReport(MidReportData report) = 0;
  // None when queued.
  virtual QCoro::Task<std::optional<MidReportQueuingError>> scheduleMidReportUpload(MidReportData report) = 0;
  // True when every queued report of the user went up; always cleans the queue up.
  virtual QCoro::Task<bool> publishAndCleanupMidReportJobs(std::optional<std::string> userId) = 0;
  // None when loading failed.
  virtual QCoro::Task<std::optional<std::vector<std::pair<CloudJob, MidReportData>>>> loadUnsentMidReportJobs(
      std::string userId) = 0;
  // The queued reports of the user; a failed count throws (sign-out must not take it for none).
  virtual QCoro::Task<int> countUnsentMidReportJobs(std::string userId) = 0;
  // Never fails towards the caller.
  virtual QCoro::Task<void> deleteAllMidReportJobs(std::string reason, std::string userId) = 0;
  virtual Stream<bool> cloudJobsChangedStream() = 0;
  // The failures of the last publish run and of later immediate uploads.
  virtual std::vector<MidReportError> lastUploadExceptions() const = 0;
};

}  // namespace halvex::report
