/*
 * Common ground of the authentication tests: the fake-cloud fixture extended by the program's real
 * report outbox, a builder for reports that can be queued, and an outbox whose counting fails.
 * Reports are scheduled through the registered ReportService while the fake cloud refuses uploads,
 * so they stay in the database until a test has them deleted.
 */
#pragma once
#include <QApplication>
#include <QWidget>

#include "cloud_communication/cloud_fixture.h"
#include "cloud_communication/report/report_repository.h"
#include "cloud_communication/report/report_service_impl.h"
#include "cloud_communication/user/repository/cloud_user_cache.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/report_job/report_data_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "ui/shell_views/shell_view_support.h"

namespace halvex::test {

// The number keeps the reports apart: n = 2 gives the correlation id CORVAN:mid-2, the sensor
// MID-2 and the reading 2. The user id decides whose count the report enters, so it has to be that
// of the signed-in user.
inline report::MidReportData queuedMidReport(const std::string& userId, int n) {
  report::MidReportData report;
  report.correlationId = CorrelationId("CORVAN:mid-" + std::to_string(n));
  report.midSensorSerialNumber = "MID-" + std::to_string(n);
  report.deviceInfo.nfcId = "04A1B2C3D4E5F6";
  report.deviceInfo.sic = "SIC";
  report.deviceInfo.serialNumber = "12345-67890-123-456";
  report.templateId = "T-1";
  report.timezone = "Europe/Zurich";
  report.data = {{"reading", n}};
  report.userId = userId;
  return report;
}

// The program's outbox whose count fails (a broken database): what sign-out and account deletion
// must not take for "no reports".
class UncountableReports final : public report::ReportService {
public:
  // Shares ownership of the real outbox. All calls except loading and counting the unsent jobs are
  // passed on to it, so reports can still be queued and deleted.
  explicit UncountableReports(std::shared_ptr<report::ReportService> real) : real_(std::move(real)) {}
  QCoro::Task<Result<report::ReportIdentification, report::MidReportError>> uploadMidReport(report::MidReportData r) override {
    return real_->uploadMidReport(std::move(r));
  }
  QCoro::Task<std::optional<report::MidReportQueuingError>> scheduleMidReportUpload(report::MidReportData r) override {
    return real_->scheduleMidReportUpload(std::move(r));
  }
  QCoro::Task<bool> publishAndCleanupMidReportJobs(std::optional<std::string> id) override {
    return real_->publishAndCleanupMidReportJobs(std::move(id));
  }
  QCoro::Task<std::optional<std::vector<std::pair<CloudJob, report::MidReportData>>>> loadUnsentMidReportJobs(
      std::string) override {
    // No value at all, as distinct from an empty list, which would read as "no reports".
    co_return std::nullopt;
  }
  QCoro::Task<int> countUnsentMidReportJobs(std::string) override {
    // Thrown inside a coroutine, so the exception is kept in the task and reaches the caller where
    // the task is awaited, not where the method is called.
    throw std::runtime_error("database is locked");
    // Never reached, but it makes the method a coroutine. Without it the exception would leave the
    // call itself, before there is a task to await.
    co_return 0;
  }
  QCoro::Task<void> deleteAllMidReportJobs(std::string reason, std::string id) override {
    return real_->deleteAllMidReportJobs(std::move(reason), std::move(id));
  }
  Stream<bool> cloudJobsChangedStream() override { return real_->cloudJobsChangedStream(); }
  std::vector<report::MidReportError> lastUploadExceptions() const override { return real_->lastUploadExceptions(); }

private:
  std::shared_ptr<report::ReportService> real_;
};

// The cloud area on the fake cloud plus the program's report outbox on a real database.
class AuthenticationFixture : public CloudFixture {
protected:
  AuthenticationFixture()
      : CloudFixture([](ioc::ServiceCollection& services) {
          data_access::addDeviceDataJobRepositories(services);
          data_access::addReportDataRepository(services);
          cloud::addOutboxCloudServices(services);
          cloud::addReportRepository(services);
          cloud::addReportService(services);
        }) {}

  // Looked up at each call, so it follows the locator that is set at that moment.
  std::shared_ptr<report::ReportService> reports() { return ioc::serviceLocator()->get<report::ReportService>(); }
  std::shared_ptr<cloud::RemoteLogoutListener> remoteLogoutListener() {
    return ioc::serviceLocator()->get<cloud::RemoteLogoutListener>();
  }
  // Reports of the signed-in user that stay queued: the cloud refuses every upload.
  void queueReports(int count) {
    // The refusal is in place before the first report is scheduled, since an upload may start at
    // once, and it holds for every attempt so that a retry does not empty the queue.
    cloud.fail("POST", "/report/v1/reports/.*", fake_cloud::Failure::withStatus(503).always());
    for (int i = 0; i < count; ++i) {
      // An empty result means that the report was queued without an error. The numbers start at 0,
      // so a count of 3 queues mid-0 to mid-2, and a second call in the same test would repeat
      // those ids.
      ASSERT_FALSE(runTask(reports()->scheduleMidReportUpload(queuedMidReport(user.id, i))).has_value());
    }
    // Checks the starting point, so that a later count of 0 can only come from a deletion.
    ASSERT_EQ(runTask(reports()->countUnsentMidReportJobs(user.id)), count);
  }
};

}  // namespace halvex::test
