#include <gtest/gtest.h>

#include "outbox_fixture.h"

#include "application/device_data/device_data_service.h"
#include "application/device_data/log_search_device_data_events.h"
#include "infrastructure/data_access/cloud_job/cloud_job_outcome_writer.h"
#include "infrastructure/data_access/database_generation_service.h"
#include "cloud_communication/user/repository/cloud_user_cache.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/sql_database.h"
#include "../../application/device_data/broker_configuration.h"

namespace halvex::test {
namespace {

using data_access::SqlDatabase;
using fake_cloud::Failure;

// The device-data outbox as the program registers it, on a real database in the temporary home,
// uploading to the fake cloud on loopback.
class DeviceDataOutboxTest : public OutboxFixture {
protected:
  DeviceDataOutboxTest()
      : OutboxFixture([](ioc::ServiceCollection& services) {
          data_access::addDeviceDataJobRepositories(services);
          cloud::addOutboxCloudServices(services);
          addDeviceDataJobService(services);
          addDeviceDataService(services);
        }) {}

  void SetUp() override { signIn(); }

  std::shared_ptr<DeviceDataService> publisher() { return ioc::serviceLocator()->get<DeviceDataService>(); }
  std::shared_ptr<device_data::DeviceDataJobService> jobs() {
    return ioc::serviceLocator()->get<device_data::DeviceDataJobService>();
  }
  // Status and user of every job of the two device-data queues, by id.
  std::vector<std::string> jobRows() {
    return sql<std::vector<std::string>>([](SqlDatabase& db) {
      std::vector<std::string> rows;
      for (const auto& row : db.query(
               "SELECT j.status AS status, coalesce(s.user_id, n.user_id, '-') AS user FROM cloud_job j "
               "LEFT JOIN device_sample_request s ON s.cloud_job_id = j.id LEFT JOIN device_network_job n ON n.id = j.id "
               "WHERE s.cloud_job_id IS NOT NULL OR n.id IS NOT NULL ORDER BY j.id"))
        rows.push_back(row.text("status") + " " + row.text("user"));
      return rows;
    });
  }
  // The refusal (401, 403) of every upload, and the CLOUD_UPLOAD events recorded so far after the
  // immediate upload (first) and after each background run. The agent builds its services anew
  // for every run and may be restarted in between: each run here is a new job service on a new
  // connection to the same database file.
  std::vector<int> recordedAfterEachRun(int status, int runs) {
    cloud.fail("POST", "/device-api/devices/.*/(data|networks)", Failure::withStatus(status).always());
    const auto recorded = [this] {
      int n = 0;
      for (const auto& payload : cloud.logSearchPayloads())
        if (payload.find("\"eventId\":\"CLOUD_UPLOAD\"") != std::string::npos) ++n;
      return n;
    };
    std::vector<int> counts;
    runTask(publisher()->publishDeviceData(brokerConfiguration()));
    counts.push_back(recorded());
    for (int run = 0; run < runs; ++run) {
      auto locator = ioc::serviceLocator();
      auto database = std::make_shared<data_access::AppDatabaseProvider>(std::make_shared<data_access::DatabaseGenerationService>(
          locator->get<storage::StoragePathProvider>(), locator->get<storage::SecureLocalSettings>()));
      device_data::DeviceDataJobServiceParts parts;
      parts.samples = std::make_shared<data_access::DeviceDataJobRepositoryImpl>(
          std::make_shared<data_access::DeviceDataJobDao<data_access::DeviceSampleRequestRow>>(database));
      parts.networks = std::make_shared<data_access::DeviceNetworkJobRepositoryImpl>(
          std::make_shared<data_access::DeviceDataJobDao<data_access::DeviceNetworkJobRow>>(database));
      parts.jobs = std::make_shared<data_access::CloudJobOutcomeWriterImpl>(database);
      parts.cloud = locator->get<device_data::CloudDeviceRepository>();
      parts.users = locator->get<device_data::CloudUserCache>();
      parts.events = std::make_shared<device_data::LogSearchDeviceDataEvents>(locator->get<cloud::LogSearchEventsService>());
      device_data::DeviceDataJobService service(std::move(parts));
      EXPECT_FALSE(runTask(service.publishDeviceDataAndCleanUp()));
      database->close();
      counts.push_back(recorded());
    }
    return counts;
  }
};

TEST_F(DeviceDataOutboxTest, ABrokerWithItsSubDevicesIsPublishedAsJobsAndUploaded) {
  runTask(publisher()->publishDeviceData(brokerConfiguration()));
  ASSERT_EQ(cloud.deviceData().size(), 3u);  // the broker and its two sensors
  ASSERT_EQ(cloud.deviceNetworks().size(), 1u);
  EXPECT_EQ(cloud.deviceData()[0]["samples"][0]["data"]["sub.temp"], 21);
  EXPECT_EQ(cloud.deviceNetworks()[0]["devices"].size(), 3u);
  EXPECT_EQ(jobRows(), std::vector<std::string>(4, "sent user-1"));
  // Each upload went with the read's correlation id.
  for (const auto& request : cloud.requests("POST", "/device-api/devices/.*/data"))
    EXPECT_TRUE(request.header("X-Correlation-ID").has_value());
}

TEST_F(DeviceDataOutboxTest, TheCloudDownThenBackSendsEverythingOnTheNextPassAndCleansUp) {
  cloud.fail("POST", "/device-api/devices/.*/(data|networks)", Failure::withStatus(503).always());
  runTask(publisher()->publishDeviceData(brokerConfiguration()));
  EXPECT_TRUE(cloud.deviceData().empty());
  EXPECT_EQ(jobRows(), std::vector<std::string>(4, "httpError user-1"));
  // Still down: the pass fails and nothing is lost.
  EXPECT_FALSE(runTask(jobs()->publishDeviceDataAndCleanUp()));
  EXPECT_EQ(jobRows(), std::vector<std::string>(4, "httpError user-1"));

  cloud.clearFailures();
  EXPECT_TRUE(runTask(jobs()->publishDeviceDataAndCleanUp()));
  EXPECT_EQ(cloud.deviceData().size(), 3u);
  EXPECT_EQ(cloud.deviceNetworks().size(), 1u);
  EXPECT_TRUE(jobRows().empty()) << "sent jobs are cleaned up by the pass";
}

TEST_F(DeviceDataOutboxTest, APoisonRowInEachQueueDoesNotBlockTheRest) {
  cloud.fail("POST", "/device-api/devices/.*/(data|networks)", Failure::withStatus(503).always());
  runTask(publisher()->publishDeviceData(brokerConfiguration()));
  cloud.clearFailures();
  // One job of each queue can no longer be read back.
  sql<int>([](SqlDatabase& db) {
    db.execute("UPDATE device_sample_request SET device_info = 'not json' WHERE cloud_job_id = "
               "(SELECT min(cloud_job_id) FROM device_sample_request)");
    db.execute("UPDATE device_network_job SET device_network_json_string = '[' WHERE id = (SELECT min(id) FROM device_network_job)");
    return 0;
  });
  EXPECT_FALSE(runTask(jobs()->publishDeviceDataAndCleanUp())) << "a pass with an unreadable row is no success";
  EXPECT_EQ(cloud.deviceData().size(), 2u) << "the two readable samples went up";
  EXPECT_EQ(cloud.deviceNetworks().size(), 0u);
  // The unreadable jobs stay queued for the cleanup rules; the sent ones are gone.
  EXPECT_EQ(jobRows(), std::vector<std::string>(2, "httpError user-1"));
}

TEST_F(DeviceDataOutboxTest, AJobWaitsThroughPassesWithTheUsersTokenRefusedAndGoesUpAfterTheRefresh) {
  // The cloud refuses the signed-in user's token at the broker; a refresh does not help.
  cloud.fail("POST", "/api/v3/mobilebroker/access", Failure::withStatus(401).always());
  runTask(publisher()->publishDeviceData(brokerConfiguration()));
  // Each refusal counts: three more passes bring the jobs to their 20th failure, the last one kept.
  sql<int>([](SqlDatabase& db) { return db.execute("UPDATE cloud_job SET retry_count = 17"); });
  for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(runTask(jobs()->publishDeviceDataAndCleanUp()));
  EXPECT_TRUE(cloud.deviceData().empty());
  EXPECT_EQ(jobRows(), std::vector<std::string>(4, "authenticationError user-1")) << "nothing deleted";
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) { return db.query("SELECT max(retry_count) AS n FROM cloud_job").front().integer("n"); }), 20);
  EXPECT_GE(cloud.requests("POST", "/oauth/token").size(), 3u) << "each refusal asked for a new token";

  // The refusal ends, and the cloud has forgotten the token the program still holds as valid.
  cloud.clearFailures();
  cloud.expireAccessTokens();
  EXPECT_TRUE(runTask(jobs()->publishDeviceDataAndCleanUp()));
  EXPECT_EQ(cloud.deviceData().size(), 3u);
  EXPECT_EQ(cloud.deviceNetworks().size(), 1u);
  EXPECT_TRUE(jobRows().empty());
}

// A forbidden upload is recorded at its first refusal only, however many runs send it again.
TEST_F(DeviceDataOutboxTest, AForbiddenJobIsRecordedOnceOverAllRuns) {
  // The samples of the broker and of its two sensors, and the network: four jobs.
  EXPECT_EQ(recordedAfterEachRun(403, 3), (std::vector<int>{4, 4, 4, 4}));
  EXPECT_EQ(jobRows(), std::vector<std::string>(4, "authenticationError user-1"));
}

// A not-authorised upload is recorded at its 20th and 21st refusal, counted over runs; the 21st
// ends the job, whose deletion is recorded, so a lasting refusal sends no more events.
TEST_F(DeviceDataOutboxTest, ANotAuthorisedJobIsRecordedFromItsTwentiethRefusalUntilTheCleanupEndsIt) {
  std::vector<int> expected(19, 0);  // the immediate upload and 18 runs
  expected.push_back(4);
  expected.push_back(8);
  EXPECT_EQ(recordedAfterEachRun(401, 20), expected);
  EXPECT_TRUE(jobRows().empty()) << "the 21st failure ends each job";
  int deleted = 0;
  for (const auto& payload : cloud.logSearchPayloads())
    if (payload.find("\"eventId\":\"CLOUD_REQUEST_DELETED\"") != std::string::npos) ++deleted;
  EXPECT_EQ(deleted, 4);
}

TEST_F(DeviceDataOutboxTest, WithTheCloudConnectionOffNothingIsStored) {
  runTask(ioc::serviceLocator()->get<settings::GeneralSettingsServices>()->setCloudConnectionEnabled(false));
  runTask(publisher()->publishDeviceData(brokerConfiguration()));
  EXPECT_TRUE(jobRows().empty());
  EXPECT_TRUE(cloud.requests("POST", "/device-api/devices/.*").empty());
}

}  // namespace
}  // namespace halvex::test
