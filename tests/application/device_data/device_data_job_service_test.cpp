/*
 * Runs the queue of device data uploads against a test database, with fakes for the cloud, the
 * user cache, the policy and the event reporter. service->publishDeviceData stores jobs for the
 * broker, its two sensors and their network and tries to send them;
 * jobs->publishDeviceDataAndCleanUp goes through what is still queued and deletes finished jobs.
 * Tests steer the outcome through cloud->failure and read it from the cloud_job rows, the lists in
 * the fakes and the texts in the recording loggers. The fakes keep their lists for a whole test,
 * so sizes add up over successive passes.
 */
#include <gtest/gtest.h>

#include "application/device_data/device_data_service.h"
#include "infrastructure/data_access/cloud_job/cloud_job_outcome_writer.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/sql_database.h"
#include "../../infrastructure/data_access/database_fixture.h"
#include "broker_configuration.h"

namespace halvex::test {
namespace {

using namespace device_data;
using data_access::SqlDatabase;

// The per-device API as the service sees it: records what went up, or answers a failure.
class RecordingCloud final : public CloudDeviceRepository {
public:
  QCoro::Task<UploadOutcome> uploadDeviceData(DeviceDataRequest request) override {
    // A failed call returns before recording, so data and networks hold successful uploads only
    // and their sizes can be compared after a pass that failed first.
    if (failure) co_return failure;
    data.push_back(request.request.toUploadJson(false));
    co_return std::nullopt;
  }
  QCoro::Task<UploadOutcome> publishNetworkOfDevices(DeviceNetworkRequest request) override {
    if (failure) co_return failure;
    networks.push_back(request.request.toJson());
    co_return std::nullopt;
  }
  // Empty means success. The value stays in force for all later calls until a test resets it, so
  // one setting fails the samples and the network alike.
  UploadOutcome failure;
  std::vector<nlohmann::ordered_json> data, networks;
};

class NoUser final : public CloudUserCache {
public:
  QCoro::Task<std::optional<CloudUserIdentity>> cachedUser() override { co_return std::nullopt; }
};

// Secure settings that cannot be read.
class UnreadableUser final : public CloudUserCache {
public:
  QCoro::Task<std::optional<CloudUserIdentity>> cachedUser() override {
    throw std::runtime_error("secure settings unreadable");
    // Never reached, but the co_return makes this function a coroutine: the exception is kept in
    // the task and comes out where the task is awaited. Without it the throw would leave the call
    // itself.
    co_return std::nullopt;
  }
};

class Policy final : public DevicePublishingPolicy {
public:
  QCoro::Task<bool> isCloudCommunicationAllowed() override { co_return allowed; }
  QCoro::Task<void> scheduleUploadJob() override {
    // Only counts the request; no job runs in the background, so a later pass happens just when a
    // test calls it.
    ++scheduled;
    co_return;
  }
  bool allowed = true;
  int scheduled = 0;
};

class DeletionRecorder final : public DeviceDataEventReporter {
public:
  QCoro::Task<void> jobCreationError(UploadContext, DeviceInfoDto, std::exception_ptr error, std::string,
                                     std::string) override {
    // The exception is turned into text here, so tests can search for its message without
    // rethrowing it.
    creationErrors.push_back(describeThrown(error));
    co_return;
  }
  std::vector<std::string> creationErrors;
  QCoro::Task<void> uploadError(CloudJob job, UploadContext, DeviceInfoDto, UploadFailure, std::string) override {
    // A failure without an HTTP code is recorded as 0.
    failures.emplace_back(job.httpErrorCode.value_or(0), job.retryCount);
    co_return;
  }
  std::vector<std::pair<int, int>> failures;  // HTTP code and the count the log search's rule gets
  QCoro::Task<void> deletedRequest(CloudJob job, JobDeletionReason reason, DeviceInfoDto, std::string) override {
    // Reads the id without a check, so a job reported as deleted must have been stored and have
    // one.
    deleted.emplace_back(*job.id, reason);
    co_return;
  }
  std::vector<std::pair<std::int64_t, JobDeletionReason>> deleted;
};

class DeviceDataJobServiceTest : public DatabaseFixture {
protected:
  void SetUp() override {
    // The tables must exist before a job is stored. The two services follow in order of
    // dependence: service publishes through jobs, and both write to serviceLogger.
    runTask(initializer()->initialize());
    jobs = std::make_shared<DeviceDataJobService>(partsWith(std::make_shared<NoUser>()), serviceLogger);
    service = std::make_shared<DeviceDataServiceImpl>(jobs, policy, serviceLogger);
  }

  // Only the user cache varies. The database, cloud, event recorder and metrics logger are the
  // fixture's own, so a second service built from these parts works on the same queue and its
  // effects show in the same fakes.
  DeviceDataJobServiceParts partsWith(std::shared_ptr<CloudUserCache> users) {
    DeviceDataJobServiceParts parts;
    parts.samples = std::make_shared<data_access::DeviceDataJobRepositoryImpl>(
        std::make_shared<data_access::DeviceSampleRequestDao>(database));
    parts.networks = std::make_shared<data_access::DeviceNetworkJobRepositoryImpl>(
        std::make_shared<data_access::DeviceNetworkJobDao>(database));
    parts.jobs = std::make_shared<data_access::CloudJobOutcomeWriterImpl>(database);
    parts.cloud = cloud;
    parts.users = std::move(users);
    parts.events = deletions;
    parts.metrics = std::make_shared<logging::PerformanceMetricsLoggerProvider>(metricsLogger);
    return parts;
  }

  // Ordered by id, so the list follows the order in which the jobs were stored. It is empty once
  // the clean-up has deleted them all.
  std::vector<std::string> statuses() {
    return sql<std::vector<std::string>>([](SqlDatabase& db) {
      std::vector<std::string> out;
      for (const auto& row : db.query("SELECT status FROM cloud_job ORDER BY id")) out.push_back(row.text("status"));
      return out;
    });
  }
  void execute(const std::string& statement) {
    sql<int>([statement](SqlDatabase& db) {
      db.execute(statement);
      // The sql helper is used with a result type, so a statement without a result answers a dummy
      // 0.
      return 0;
    });
  }

  // These initializers run before SetUp, which already hands the objects to partsWith.
  std::shared_ptr<RecordingCloud> cloud = std::make_shared<RecordingCloud>();
  std::shared_ptr<RecordingLogger> serviceLogger = std::make_shared<RecordingLogger>("DeviceDataJobService");
  std::shared_ptr<RecordingLogger> metricsLogger = std::make_shared<RecordingLogger>("PerformanceMetricsLogger");
  std::shared_ptr<Policy> policy = std::make_shared<Policy>();
  std::shared_ptr<DeletionRecorder> deletions = std::make_shared<DeletionRecorder>();
  std::shared_ptr<DeviceDataJobService> jobs;
  std::shared_ptr<DeviceDataServiceImpl> service;
};

// The main-samples and network steps read the user inside their error handling: a failure there
// is a failed job creation (logged, reported, nothing stored). The brokered step reads it once for
// all sub-devices, before its error handling, so the failure ends the publish.
TEST_F(DeviceDataJobServiceTest, AnUnreadableUserIsAFailedJobCreationOfTheMainAndNetworkSteps) {
  // Writes to the fixture's database and loggers, so the checks below on statuses, events and log
  // lines cover this service, not the one from SetUp.
  DeviceDataJobService unreadable(partsWith(std::make_shared<UnreadableUser>()), serviceLogger);
  EXPECT_FALSE(runTask(unreadable.uploadMainDeviceSamples(brokerConfiguration())));
  EXPECT_FALSE(runTask(unreadable.publishNetworkOfDevices(brokerConfiguration())));
  // One from the main samples and one from the network, counted before the brokered step runs.
  EXPECT_EQ(deletions->creationErrors.size(), 2u);
  for (const auto& error : deletions->creationErrors) EXPECT_NE(error.find("secure settings unreadable"), std::string::npos) << error;
  EXPECT_EQ(serviceLogger->texts(logging::LogLevel::error).size(), 2u);
  EXPECT_THROW(runTask(unreadable.uploadBrokeredSlaveSamples(brokerConfiguration())), std::runtime_error);
  EXPECT_TRUE(statuses().empty());
  EXPECT_TRUE(cloud->data.empty());
}

// A queue that cannot be loaded fails its pass with the queue's own text; the other queue's pass runs.
TEST_F(DeviceDataJobServiceTest, AQueueThatCannotBeLoadedIsNamedInTheLog) {
  // The failing first attempt leaves all four jobs unsent, so the later pass has samples to send
  // and a network queue to miss.
  cloud->failure = UploadFailure{503, false, "down"};
  runTask(service->publishDeviceData(brokerConfiguration()));
  cloud->failure.reset();
  // Only the network's own table goes; cloud_job and the samples' table stay readable, which keeps
  // the fault to one queue.
  execute("DROP TABLE device_network_job");
  EXPECT_FALSE(runTask(jobs->publishDeviceDataAndCleanUp()));
  EXPECT_EQ(cloud->data.size(), 3u) << "the samples' pass ran";
  const auto errors = serviceLogger->texts(logging::LogLevel::error);
  ASSERT_FALSE(errors.empty());
  // rfind with position 0 matches at the start only, so this tests the prefix and leaves the
  // database's own error text open.
  EXPECT_EQ(errors[0].rfind("Failed to load and publish unsent device network requests with error ", 0), 0u) << errors[0];
}

TEST_F(DeviceDataJobServiceTest, ABrokerWithSubDevicesIsQueuedAndUploaded) {
  runTask(service->publishDeviceData(brokerConfiguration()));
  ASSERT_EQ(cloud->data.size(), 3u);  // the broker and both sensors
  ASSERT_EQ(cloud->networks.size(), 1u);
  // Index 0 is the broker and index 2 the second sensor: the main samples go up before those of
  // the sub-devices, which follow in profile order.
  EXPECT_EQ(cloud->data[0]["samples"][0]["data"]["sub.temp"], 21);
  EXPECT_EQ(cloud->data[2]["samples"][0]["data"]["sub.flow2"], 8);
  EXPECT_EQ(cloud->networks[0]["devices"].size(), 3u);
  EXPECT_EQ(statuses(), (std::vector<std::string>{"sent", "sent", "sent", "sent"}));
  // Nothing was left unsent, so no later upload had to be scheduled.
  EXPECT_EQ(policy->scheduled, 0);
  EXPECT_TRUE(runTask(jobs->publishDeviceDataAndCleanUp()));
  EXPECT_TRUE(statuses().empty());  // sent jobs are cleaned up
}

TEST_F(DeviceDataJobServiceTest, WithTheCloudDownNothingIsLostAndTheNextPassSendsIt) {
  cloud->failure = UploadFailure{503, false, "down"};
  runTask(service->publishDeviceData(brokerConfiguration()));
  EXPECT_EQ(statuses(), (std::vector<std::string>{"httpError", "httpError", "httpError", "httpError"}));
  // Four jobs failed, yet the policy is asked once per publish, not once per job.
  EXPECT_EQ(policy->scheduled, 1);
  EXPECT_FALSE(runTask(jobs->publishDeviceDataAndCleanUp()));
  // The minimum shows that no job was passed over: the first attempt counts 1 and the pass after
  // it 2 for all rows with code 503.
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) {
              return db.query("SELECT MIN(retry_count) AS r FROM cloud_job WHERE http_error_code = 503").front().integer("r");
            }),
            2);

  cloud->failure.reset();
  EXPECT_TRUE(runTask(jobs->publishDeviceDataAndCleanUp()));
  EXPECT_EQ(cloud->data.size(), 3u);
  EXPECT_EQ(cloud->networks.size(), 1u);
  // The queue is empty by now. A pass with nothing to do is still a success and must leave the
  // earlier counts unchanged.
  EXPECT_TRUE(runTask(jobs->publishDeviceDataAndCleanUp()));
  EXPECT_EQ(cloud->data.size(), 3u);  // nothing twice
}

// Each samples upload that goes through is timed with its number of samples; networks and failed
// uploads are not.
TEST_F(DeviceDataJobServiceTest, EachSamplesUploadThatGoesThroughIsTimed) {
  cloud->failure = UploadFailure{503, false, "down"};
  runTask(service->publishDeviceData(brokerConfiguration()));
  // Three samples uploads were tried and failed here; a timer that wrote its line regardless of
  // the outcome would show up at this point.
  EXPECT_TRUE(metricsLogger->texts(logging::LogLevel::info).empty());

  cloud->failure.reset();
  EXPECT_TRUE(runTask(jobs->publishDeviceDataAndCleanUp()));
  const auto lines = metricsLogger->texts(logging::LogLevel::info);
  ASSERT_EQ(lines.size(), 3u) << "the broker and both sensors, not the network";
  for (const auto& line : lines) {
    EXPECT_EQ(line.rfind("Sample Data Upload took ", 0), 0u) << line;
    // Both the broker and a sensor send one sample, so the count is 1 on all three lines, however
    // many properties the sample holds.
    EXPECT_NE(line.find(" ms for 1 data point(s)"), std::string::npos) << line;
  }
  EXPECT_TRUE(metricsLogger->texts(logging::LogLevel::error).empty());
}

// Every failed upload counts as a retry, a refused one too, and the log search's rule gets that
// count (this failure included) whatever the kind of failure.
TEST_F(DeviceDataJobServiceTest, TheLogSearchGetsTheOrdinalOfEveryFailure) {
  cloud->failure = UploadFailure{403, true, "forbidden"};
  // Called on jobs directly, this stores the main samples only. One job then fails four times in a
  // row: 403 with count 1, 403 with 2, 503 with 3 and 401 with 4, so a change of code does not
  // restart the count.
  EXPECT_FALSE(runTask(jobs->uploadMainDeviceSamples(brokerConfiguration())));
  EXPECT_FALSE(runTask(jobs->publishDeviceDataAndCleanUp()));
  cloud->failure = UploadFailure{503, false, "down"};
  EXPECT_FALSE(runTask(jobs->publishDeviceDataAndCleanUp()));
  cloud->failure = UploadFailure{401, true, "expired"};
  EXPECT_FALSE(runTask(jobs->publishDeviceDataAndCleanUp()));
  // Networks have no brokered slaves here: only the main samples' job fails each time.
  ASSERT_GE(deletions->failures.size(), 4u);
  EXPECT_EQ(deletions->failures[0], std::make_pair(403, 1));
  EXPECT_EQ(deletions->failures[1], std::make_pair(403, 2));
  EXPECT_EQ(deletions->failures[2], std::make_pair(503, 3));
  EXPECT_EQ(deletions->failures[3], std::make_pair(401, 4));
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) { return db.query("SELECT retry_count AS r FROM cloud_job").front().integer("r"); }), 4);
}

TEST_F(DeviceDataJobServiceTest, AnAuthorizationFailureIsRecordedAsSuch) {
  cloud->failure = UploadFailure{401, true, "expired"};
  EXPECT_FALSE(runTask(jobs->uploadMainDeviceSamples(brokerConfiguration())));
  // The same call with 503 ends as httpError, so the status tells a 401 apart from other HTTP
  // failures. The single entry also shows that only the main job was stored.
  EXPECT_EQ(statuses(), std::vector<std::string>{"authenticationError"});
}

TEST_F(DeviceDataJobServiceTest, APoisonRowInEachQueueIsDroppedAndThePassIsNoSuccess) {
  cloud->failure = UploadFailure{503, false, "down"};
  runTask(service->publishDeviceData(brokerConfiguration()));
  // With the cloud working again, whatever still fails in the next pass is due to the damaged
  // rows.
  cloud->failure.reset();
  // The smallest job id belongs to the broker's samples, which were stored first. Its text stays
  // valid JSON, but cloudId is a number and the rest of the property is absent, so the row cannot
  // be turned back into a request.
  execute("UPDATE device_sample_request SET data_sample_properties = '[{\"cloudId\":1}]' WHERE cloud_job_id = "
          "(SELECT MIN(cloud_job_id) FROM device_sample_request)");
  // An array where the device information is expected as an object; there is only one network row,
  // so none is left to send.
  execute("UPDATE device_network_job SET device_info_json_string = '[]'");

  EXPECT_FALSE(runTask(jobs->publishDeviceDataAndCleanUp()));
  EXPECT_EQ(cloud->data.size(), 2u);  // both sensors went through
  EXPECT_TRUE(cloud->networks.empty());
}

TEST_F(DeviceDataJobServiceTest, NothingIsStoredWhileCloudCommunicationIsOff) {
  policy->allowed = false;
  runTask(service->publishDeviceData(brokerConfiguration()));
  EXPECT_TRUE(statuses().empty());
  EXPECT_TRUE(cloud->data.empty());
  // The comparison covers the whole list: exactly one debug line, and no other at that level.
  EXPECT_EQ(serviceLogger->texts(logging::LogLevel::debug),
            std::vector<std::string>{"Could not publish device data because cloud communication is not allowed"});
}

TEST_F(DeviceDataJobServiceTest, CleanupReportsEveryUnsentRequestItDeletes) {
  cloud->failure = UploadFailure{503, false, "down"};
  runTask(service->publishDeviceData(brokerConfiguration()));
  // A count of 25 is high enough for the clean-up to give a job up. The cloud is still failing, so
  // the jobs remain unsent and their deletion has to be reported: three samples jobs and one
  // network, four in all.
  execute("UPDATE cloud_job SET retry_count = 25");
  EXPECT_FALSE(runTask(jobs->publishDeviceDataAndCleanUp()));
  EXPECT_TRUE(statuses().empty());
  ASSERT_EQ(deletions->deleted.size(), 4u);
  for (const auto& [id, reason] : deletions->deleted) EXPECT_EQ(reason, JobDeletionReason::cleanup) << id;
}

}  // namespace
}  // namespace halvex::test
