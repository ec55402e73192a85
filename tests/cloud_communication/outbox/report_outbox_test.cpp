/*
 * Runs the report service and repository on a real database against the fake cloud. A report is
 * either uploaded at once, which queues nothing, or scheduled as a job that a later
 * publish-and-cleanup pass sends and removes. The tests follow such jobs through status, retry
 * count and error code, and check how failures become exceptions. The last test covers listing,
 * loading and saving finished reports.
 */
#include <gtest/gtest.h>

#include "outbox_fixture.h"

#include "application/report/report_file.h"
#include "cloud_communication/report/report_repository.h"
#include "cloud_communication/report/report_service_impl.h"
#include "cloud_communication/user/repository/cloud_user_cache.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/report_job/report_data_repository_impl.h"
#include "infrastructure/data_access/sql_database.h"

namespace halvex::test {
namespace {

using data_access::SqlDatabase;
using fake_cloud::Failure;
using namespace report;

// The default sensor number holds a slash, a space, a question mark and an ampersand, which would
// each break a URL if they were not encoded. The same holds for the plus, slash and ampersand in
// the sic.
MidReportData midReport(const std::string& userId, const std::string& sensor = "MID/1 ?&") {
  MidReportData report;
  report.correlationId = CorrelationId("CORVAN:mid-" + sensor);
  report.midSensorSerialNumber = sensor;
  report.deviceInfo.nfcId = "04A1B2C3D4E5F6";
  report.deviceInfo.sic = "SIC+7/&";
  report.deviceInfo.serialNumber = "12345-67890-123-456";
  report.deviceInfo.dataProfile = DataProfile{"meter", "2"};
  report.deviceInfo.softwareModuleVersions = {{"app", "1.2"}};
  report.templateId = "T-1";
  report.language = Language::de;
  report.timezone = "Europe/Zurich";
  report.data = {{"installer", "Erika"}, {"reading", 1234.5}};
  report.installationImages = std::vector<MidReportEncodedPicture>{{"data:image/jpeg;base64,/9hi", 480, 640, "door"}};
  report.userId = userId;
  return report;
}

// The report outbox as the program registers it, on a real database, against the fake cloud.
class ReportOutboxTest : public OutboxFixture {
protected:
  ReportOutboxTest()
      : OutboxFixture([](ioc::ServiceCollection& services) {
          data_access::addDeviceDataJobRepositories(services);
          data_access::addReportDataRepository(services);
          cloud::addOutboxCloudServices(services);
          cloud::addReportRepository(services);
          cloud::addReportService(services);
        }) {}

  void SetUp() override {
    signIn();
    // Counts each announcement of changed jobs. Listening starts after the sign-in, so the count
    // covers what the test itself does.
    changes_ = service()->cloudJobsChangedStream().listen([this](bool) { ++changes; });
  }
  // The callback refers to this fixture, so it is cancelled before the fixture goes away.
  void TearDown() override { changes_.cancel(); }

  std::shared_ptr<ReportService> service() { return ioc::serviceLocator()->get<ReportService>(); }
  // One text for each report job in the order of ids: status, retries and HTTP code, with a dash
  // for no code, such as "httpError 1 503". The join leaves out the jobs of other queues, which
  // share the cloud_job table.
  std::vector<std::string> jobRows() {
    return sql<std::vector<std::string>>([](SqlDatabase& db) {
      std::vector<std::string> rows;
      for (const auto& row : db.query("SELECT c.status AS status, c.retry_count AS retries, "
                                      "coalesce(c.http_error_code, '-') AS code FROM cloud_job c "
                                      "JOIN report_job r ON r.id = c.id ORDER BY c.id"))
        rows.push_back(row.text("status") + " " + std::to_string(row.integer("retries")) + " " + row.text("code"));
      return rows;
    });
  }
  size_t midUploads() { return cloud.requests("POST", "/report/v1/reports/MID/.*").size(); }

  int changes = 0;

private:
  Subscription changes_;
};

TEST_F(ReportOutboxTest, AReportUploadedAtOnceCarriesItsEncodedValuesAndPictures) {
  const auto result = runTask(service()->uploadMidReport(midReport(user.id)));
  ASSERT_TRUE(result.isSuccess()) << result.toString();
  EXPECT_EQ(result.successResponse()->type, ReportType::mid);
  const auto request = cloud.requests("POST", "/report/v1/reports/MID/.*").at(0);
  // Path and query values are percent-encoded: they cannot add segments or parameters.
  EXPECT_EQ(request.path, "/report/v1/reports/MID/sensor/MID%2F1%20%3F%26");
  // The device is named by the last eight digits of its nfcId followed by its sic: 04A1B2C3D4E5F6
  // gives C3D4E5F6, then SIC+7/&. The value is compared after decoding.
  EXPECT_EQ(request.queryParameter("sic"), "C3D4E5F6SIC+7/&");
  EXPECT_EQ(request.header("X-Correlation-ID"), "CORVAN:mid-MID/1 ?&");
  const auto body = request.json();
  EXPECT_EQ(body["metadata"], (nlohmann::json{{"templateId", "T-1"}, {"language", "de"}, {"timezone", "Europe/Zurich"}}));
  EXPECT_EQ(body["data"]["installer"], "Erika");
  EXPECT_EQ(body["data"]["installationImages"][0]["comment"], "door");
  EXPECT_TRUE(service()->lastUploadExceptions().empty());
  EXPECT_TRUE(jobRows().empty()) << "an immediate upload queues nothing";
}

// The status alone does not decide the kind: a 403 with an empty body gives code 5, one with an
// error in the body gives 7. The 429 and 409 share code 2, so the exception also has to keep the
// HTTP status.
TEST_F(ReportOutboxTest, UploadFailuresBecomeTheirKindsByTable) {
  struct Case {
    int status;
    std::string body;
    int code;
  } cases[] = {{403, "", 5}, {403, "{\"error\":\"role\"}", 7}, {429, "", 2}, {409, "", 2}, {400, "", 4},
               {404, "", 3}, {503, "", 8},                       {500, "", 1}};
  for (const auto& c : cases) {
    // Removes the answer set for the case before, so that each upload meets its own.
    cloud.clearFailures();
    cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(c.status, c.body));
    const auto result = runTask(service()->uploadMidReport(midReport(user.id)));
    ASSERT_FALSE(result.isSuccess());
    EXPECT_EQ(result.errorResponse()->exception().code(), c.code) << c.status << " " << c.body;
    EXPECT_EQ(result.errorResponse()->exception().httpStatus(), c.status);
  }
  EXPECT_EQ(service()->lastUploadExceptions().size(), std::size(cases)) << "each failed immediate upload is kept";
}

TEST_F(ReportOutboxTest, AQueuedReportWaitsWhileTheCloudIsDownAndGoesUpOnceItIsBack) {
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(503).always());
  // The result is an optional exception, so no value means that the report was queued.
  ASSERT_FALSE(runTask(service()->scheduleMidReportUpload(midReport(user.id))).has_value());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(runTask(service()->countUnsentMidReportJobs(user.id)), 1);
  // Scheduling only stores the job. The cloud is already failing here, yet no retry is counted,
  // because nothing was sent.
  EXPECT_EQ(jobRows(), (std::vector<std::string>{"pending 0 -"}));

  EXPECT_FALSE(runTask(service()->publishAndCleanupMidReportJobs(user.id)));
  EXPECT_EQ(jobRows(), (std::vector<std::string>{"httpError 1 503"}));
  ASSERT_EQ(service()->lastUploadExceptions().size(), 1u);
  // The same code that an immediate upload gets for a 503.
  EXPECT_EQ(service()->lastUploadExceptions()[0].exception().code(), 8);

  cloud.clearFailures();
  EXPECT_TRUE(runTask(service()->publishAndCleanupMidReportJobs(user.id)));
  EXPECT_TRUE(jobRows().empty()) << "the sent report is cleaned up";
  EXPECT_TRUE(service()->lastUploadExceptions().empty());
  // The pass that failed announces a change too: 1 for the scheduling, 1 for the failed pass and 1
  // for the successful one.
  EXPECT_EQ(changes, 3) << "queued, and one per cleanup";
  // The pictures went up as they were queued.
  EXPECT_EQ(cloud.requests("POST", "/report/v1/reports/MID/.*").back().json()["data"]["installationImages"][0]["width"],
            640);
}

// Scheduling a report also has to leave a row for its user, which the query below takes for
// granted.
TEST_F(ReportOutboxTest, AQueuedReportsUserRowCarriesTheUsersAddress) {
  ASSERT_FALSE(runTask(service()->scheduleMidReportUpload(midReport(user.id))).has_value());
  const auto email = [this] {
    return sql<std::string>([id = user.id](SqlDatabase& db) {
      return db.query("SELECT email FROM user WHERE id = ?", {id}).front().text("email");
    });
  };
  EXPECT_EQ(email(), user.email);
}

TEST_F(ReportOutboxTest, AFailureWithoutAStatusLeavesNoCodeOfTheEarlierFailure) {
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(503).always());
  ASSERT_FALSE(runTask(service()->scheduleMidReportUpload(midReport(user.id))).has_value());
  EXPECT_FALSE(runTask(service()->publishAndCleanupMidReportJobs(user.id)));
  EXPECT_EQ(jobRows(), (std::vector<std::string>{"httpError 1 503"}));

  // The 503 was set to last, so it has to go before the dropped connection can take its place.
  cloud.clearFailures();
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::dropped());
  EXPECT_FALSE(runTask(service()->publishAndCleanupMidReportJobs(user.id)));
  // The second failure raises the count to 2 and clears the 503, which would otherwise look like
  // the reason for the latest failure.
  EXPECT_EQ(jobRows(), (std::vector<std::string>{"httpError 2 -"}));
}

TEST_F(ReportOutboxTest, WithTheCloudOffNothingIsUploadedOrQueued) {
  // Queued while the cloud is still allowed, since scheduling is refused once it is off.
  ASSERT_FALSE(runTask(service()->scheduleMidReportUpload(midReport(user.id))).has_value());
  runTask(ioc::serviceLocator()->get<settings::GeneralSettingsServices>()->setCloudConnectionEnabled(false));
  const size_t before = midUploads();

  const auto now = runTask(service()->uploadMidReport(midReport(user.id)));
  ASSERT_FALSE(now.isSuccess());
  // An immediate upload reports the general kind, the same code as for a 500, while scheduling has
  // an exception type of its own.
  EXPECT_EQ(now.errorResponse()->exception().code(), 1);
  const auto queued = runTask(service()->scheduleMidReportUpload(midReport(user.id)));
  ASSERT_TRUE(queued.has_value());
  EXPECT_TRUE(queued->is<MidReportQueuingCloudCommunicationNotAllowedException>());
  EXPECT_FALSE(runTask(service()->publishAndCleanupMidReportJobs(user.id))) << "the queued report did not go up";
  EXPECT_EQ(midUploads(), before);
  // The pass does not touch the job: it counts no retry, so time spent with the cloud off does not
  // bring a job closer to its end.
  EXPECT_EQ(jobRows(), (std::vector<std::string>{"pending 0 -"}));
}

TEST_F(ReportOutboxTest, AnUnreadableQueuedReportDoesNotBlockTheOthersAndDeletingCountsToNone) {
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(503).always());
  for (const char* sensor : {"MID-1", "MID-2", "MID-3"})
    ASSERT_FALSE(runTask(service()->scheduleMidReportUpload(midReport(user.id, sensor))).has_value());
  cloud.clearFailures();
  sql<int>([](SqlDatabase& db) {
    // The image is a number where text is expected, so this report can be stored but not read
    // back. The smallest id is the report queued first.
    db.execute("UPDATE report_job SET data = '{\"installationImages\": [{\"image\": 1}]}' WHERE id = (SELECT min(id) FROM report_job)");
    return 0;
  });
  const auto loaded = runTask(service()->loadUnsentMidReportJobs(user.id));
  ASSERT_TRUE(loaded.has_value());
  // Loading skips the unreadable report and returns the other two instead of failing as a whole.
  EXPECT_EQ(loaded->size(), 2u);
  EXPECT_FALSE(runTask(service()->publishAndCleanupMidReportJobs(user.id))) << "a pass with an unreadable report is no success";
  EXPECT_EQ(midUploads(), 2u);
  // The count includes the unreadable report, which loading leaves out.
  EXPECT_EQ(runTask(service()->countUnsentMidReportJobs(user.id)), 1);

  // Deleting goes by the user, so it also removes the report that cannot be read.
  runTask(service()->deleteAllMidReportJobs("logout", user.id));
  EXPECT_EQ(runTask(service()->countUnsentMidReportJobs(user.id)), 0);
}

TEST_F(ReportOutboxTest, ADownloadedReportIsSavedUnderASafeNameOnlyWhenItIsAPdf) {
  // The device is registered under the id that the client forms from nfcId and sic.
  cloud.addReport("C3D4E5F6SIC+7/&", "04A1B2C3D4E5F6", "MID", "rep-1");
  auto repository = ioc::serviceLocator()->get<ReportRepository>();
  const auto device = midReport(user.id).deviceInfo;
  const auto list = runTask(repository->loadReports(device, "MID-1"));
  ASSERT_TRUE(list.isSuccess());
  ASSERT_EQ(list.successResponse()->size(), 1u);
  EXPECT_EQ(list.successResponse()->at(0), (ReportIdentification{ReportType::mid, "rep-1"}));

  const auto file = runTask(repository->loadReport(device, "rep-1", "Europe/Zurich", ReportType::mid));
  ASSERT_TRUE(file.isSuccess());
  EXPECT_EQ(file.successResponse()->fileName, "rep-1.pdf");
  const auto saved = writeReportFile(home.documents() / "Reports", *file.successResponse(), ReportType::mid);
  EXPECT_EQ(saved.filename(), "rep-1.pdf");

  // A hostile answer: a name that climbs out of the folder, and content that is no PDF.
  cloud.on("GET", "/report/v1/reports/MID/evil", [](const fake_cloud::RecordedRequest&, const std::smatch&) {
    // The content type claims a PDF, so only a look at the content itself can tell that it is
    // none.
    auto reply = fake_cloud::Reply::text("<script>", 200, "application/pdf");
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=../../.profile");
    return reply;
  });
  const auto evil = runTask(repository->loadReport(device, "evil", "UTC", ReportType::mid));
  // Loading succeeds even so; the name and the content are checked when the file is saved.
  ASSERT_TRUE(evil.isSuccess());
  // The folders and the leading dot are removed from ../../.profile, and the extension of the
  // report type is added.
  EXPECT_EQ(safeReportFileName(evil.successResponse()->fileName, ReportType::mid, std::chrono::system_clock::now()),
            "profile.pdf");
  EXPECT_THROW(writeReportFile(home.documents() / "Reports", *evil.successResponse(), ReportType::mid), ReportFileException);

  cloud.fail("GET", "/report/v1/reports", Failure::withStatus(403).always());
  const auto refused = runTask(repository->loadReports(device, "MID-1"));
  ASSERT_FALSE(refused.isSuccess());
  // A 403 on the list becomes the general exception, unlike a refused upload, which has codes of
  // its own.
  EXPECT_TRUE(refused.errorResponse()->is<cloud::GeneralHalvexCloudException>()) << "reports know no forbidden kind";
}

}  // namespace
}  // namespace halvex::test
