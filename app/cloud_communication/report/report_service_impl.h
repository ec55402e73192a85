/*
 * Declares the report service that the rest of the application reaches through
 * report::ReportService, together with the bundle of collaborators it works on. Public calls cover
 * direct upload, queuing, publishing and the handling of unsent jobs; the private steps split
 * publishing from cleanup. The change stream and the failure list are state of the one instance,
 * fed by several of these calls.
 */
#pragma once
#include <memory>

#include "application/cloud_job/cloud_upload_policy.h"
#include "application/device_data/device_data_job_service.h"
#include "application/log_search/log_search_events_service.h"
#include "application/report/report_service.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Every pointer is used without a null check, so all of them have to be set before the service is
// built.
struct ReportServiceParts {
  std::shared_ptr<CloudUploadPolicy> policy;
  std::shared_ptr<report::ReportRepository> cloud;
  // Outcomes are always written back (by conditional statements), so a report is not sent twice.
  std::shared_ptr<device_data::CloudJobOutcomeWriter> jobs;
  std::shared_ptr<report::ReportDataRepository> reports;
  std::shared_ptr<LogSearchEventsService> events;
  std::shared_ptr<device_data::CloudUserCache> users;
};

// MID reports: uploaded at once, queued on request, published and cleaned up by the background
// upload and the outbox card. Nothing is uploaded while cloud communication is not allowed.
class ReportServiceImpl final : public report::ReportService {
public:
  explicit ReportServiceImpl(ReportServiceParts parts, logging::LoggerPtr logger = nullptr);

  QCoro::Task<Result<report::ReportIdentification, report::MidReportError>> uploadMidReport(
      report::MidReportData report) override;
  QCoro::Task<std::optional<report::MidReportQueuingError>> scheduleMidReportUpload(report::MidReportData report) override;
  // Without a user id nothing is published and the result is true, but the cleanup still runs.
  QCoro::Task<bool> publishAndCleanupMidReportJobs(std::optional<std::string> userId) override;
  QCoro::Task<std::optional<std::vector<std::pair<CloudJob, report::MidReportData>>>> loadUnsentMidReportJobs(
      std::string userId) override;
  QCoro::Task<int> countUnsentMidReportJobs(std::string userId) override;
  QCoro::Task<void> deleteAllMidReportJobs(std::string reason, std::string userId) override;
  Stream<bool> cloudJobsChangedStream() override { return changed_.stream(); }
  std::vector<report::MidReportError> lastUploadExceptions() const override { return lastUploadExceptions_; }

private:
  // With a job the outcome is written to that job; without one a failure goes to
  // lastUploadExceptions_.
  QCoro::Task<Result<report::ReportIdentification, report::MidReportError>> uploadStep(report::MidReportData report,
                                                                                       std::optional<CloudJob> job);
  QCoro::Task<bool> publish(std::optional<std::string> userId);
  QCoro::Task<void> cleanup();
  void logFailure(const report::MidReportData& report, const report::MidReportError& error) const;

  ReportServiceParts parts_;
  // The value is true each time and carries no meaning; listeners have to load the jobs again to
  // see what changed.
  BroadcastSubject<bool> changed_;
  // Direct uploads append, while a publish run that reaches its end replaces the whole list. One
  // earlier direct failure followed by a run with two failures leaves two entries.
  std::vector<report::MidReportError> lastUploadExceptions_;
  logging::LoggerPtr logger_;
};

void addReportService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
