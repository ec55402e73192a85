/*
 * Runs the device sample and device network repositories against the fixture's database and
 * compares what they load or clean up with what was stored. The builder functions give equal
 * requests for equal serials, so a test can build its expected value again instead of keeping the
 * one it stored. Rows are damaged or aged with raw SQL between a store and the next load or
 * cleanup, a state the repositories' own calls in these tests do not produce. Both repositories
 * write to one recording logger, which is read for the warning about a dropped row.
 */
#include <algorithm>

#include "database_fixture.h"
#include "infrastructure/data_access/cloud_job/job_cleanup.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"

namespace halvex::test {
namespace {

using data_access::SqlDatabase;
using namespace device_data;

// Only the serial varies, so the tests use it to tell one stored request from another.
DeviceInfoDto deviceInfo(const std::string& serial) {
  return {"04A1B2C3", "04A1B2C3SIC", serial, "CORVAN:1", std::chrono::system_clock::from_time_t(1700000000), {{"fw", "2"}}, "dp/1"};
}

// The values are picked to show losses on the way through the database: the sample time carries
// 250 ms, which storage in whole seconds would cut off, and the properties mix a number with a
// text and a set last field with an absent one. The sendtime of 1 lies far in the past, so a load
// that handed it back unchanged would be noticed.
DeviceDataRequest samplesRequest(const std::string& serial) {
  UploadDeviceDataRequestDto dto;
  dto.sendtime = 1;
  dto.dataProfile = "dp/1";
  dto.samples.push_back({{}, std::chrono::system_clock::from_time_t(1700000100) + std::chrono::milliseconds(250)});
  dto.properties = {{"sub.temp", 21.5, true, false, "temp"}, {"sub.owner", std::string("Ann"), true, true, std::nullopt}};
  return {dto, deviceInfo(serial)};
}

DeviceNetworkRequest networkRequest(const std::string& serial) {
  PublishNetworkOfDevicesRequestDto dto;
  dto.devices = {{"broker", serial}, {"subdevice", "SUB-" + serial}};
  return {dto, deviceInfo(serial)};
}

class DeviceDataJobRepositoryTest : public DatabaseFixture {
protected:
  // The repositories below are members and so are built before this runs; the first store comes
  // only after the initializer has finished.
  void SetUp() override { runTask(initializer()->initialize()); }

  // Takes the finished statement text, so callers put ids into it themselves. The 0 is just a
  // result for sql<int> and is ignored.
  void execute(const std::string& statement) {
    sql<int>([statement](SqlDatabase& db) {
      db.execute(statement);
      return 0;
    });
  }

  // Declared ahead of both repositories because members are initialized in this order and each of
  // them takes a copy of the pointer.
  std::shared_ptr<RecordingLogger> repositoryLogger = std::make_shared<RecordingLogger>("DeviceDataJobRepositoryImpl");
  data_access::DeviceDataJobRepositoryImpl samples{std::make_shared<data_access::DeviceSampleRequestDao>(database),
                                                   repositoryLogger};
  data_access::DeviceNetworkJobRepositoryImpl networks{std::make_shared<data_access::DeviceNetworkJobDao>(database),
                                                       repositoryLogger};
};

// Ann's load answers her own request A and also N, which was stored without a user, but not Bob's
// B.
TEST_F(DeviceDataJobRepositoryTest, StoredRequestsReadBackForTheirUserOnly) {
  const CloudUserIdentity ann{"user-ann", "ann@example.com"};
  const auto annJob = runTask(samples.store(samplesRequest("A"), ann));
  runTask(samples.store(samplesRequest("B"), CloudUserIdentity{"user-bob", "bob@example.com"}));
  runTask(samples.store(samplesRequest("N"), std::nullopt));
  EXPECT_EQ(annJob.status, CloudJobStatus::pending);
  ASSERT_TRUE(annJob.id);

  // Taken before the load, so a sendtime at or after it can only have been set while loading.
  const auto before = millisecondsSinceEpoch(std::chrono::system_clock::now());
  const auto loaded = runTask(samples.loadUnsent(ann));
  EXPECT_TRUE(loaded.unreadable.empty());
  std::vector<std::string> serials;
  for (const auto& r : loaded.requests) serials.push_back(r.deviceInfo.serialNumber);
  // Sorted first, so the check does not depend on the order in which the queue loads.
  std::sort(serials.begin(), serials.end());
  EXPECT_EQ(serials, (std::vector<std::string>{"A", "N"}));

  const auto& a = *std::find_if(loaded.requests.begin(), loaded.requests.end(),
                                [](const auto& r) { return r.deviceInfo.serialNumber == "A"; });
  const auto original = samplesRequest("A");
  EXPECT_EQ(a.cloudJob.id, annJob.id);
  EXPECT_EQ(a.request.properties, original.request.properties);
  ASSERT_EQ(a.request.samples.size(), 1u);
  EXPECT_EQ(a.request.samples[0].timestamp, original.request.samples[0].timestamp);
  EXPECT_GE(a.request.sendtime, before);  // sent as of now, sampled as of then
  EXPECT_EQ(a.deviceInfo.connectionTime, original.deviceInfo.connectionTime);
  EXPECT_EQ(a.deviceInfo.softwareModuleVersions, original.deviceInfo.softwareModuleVersions);

  // Without a user only N is answered, one of the three stored requests.
  EXPECT_EQ(runTask(samples.loadUnsent(std::nullopt)).requests.size(), 1u);

  // The sample requests stored above must not show up here: the network queue answers its single
  // job.
  runTask(networks.store(networkRequest("A"), ann));
  const auto nets = runTask(networks.loadUnsent(ann));
  ASSERT_EQ(nets.requests.size(), 1u);
  EXPECT_EQ(nets.requests[0].request, networkRequest("A").request);
}

// A row that cannot be read back, whether its text is no JSON object or an object lacking keys,
// is named and dropped while the rest of its queue still loads.
TEST_F(DeviceDataJobRepositoryTest, APoisonRowIsNamedAndDroppedWithoutBlockingTheQueue) {
  const auto good = runTask(samples.store(samplesRequest("good"), std::nullopt));
  const auto notJson = runTask(samples.store(samplesRequest("bad1"), std::nullopt));
  const auto lacksKeys = runTask(samples.store(samplesRequest("bad2"), std::nullopt));
  // Sample rows refer to their job through cloud_job_id, whereas the network row further down is
  // found by its own id, which equals the job's.
  execute("UPDATE device_sample_request SET device_info = 'not json' WHERE cloud_job_id = " + std::to_string(*notJson.id));
  execute("UPDATE device_sample_request SET device_info = '{\"nfcId\":\"x\"}' WHERE cloud_job_id = " +
          std::to_string(*lacksKeys.id));
  const auto goodNet = runTask(networks.store(networkRequest("good"), std::nullopt));
  const auto badNet = runTask(networks.store(networkRequest("bad"), std::nullopt));
  // This damages the network text instead of the device info, with valid JSON of the wrong shape.
  execute("UPDATE device_network_job SET device_network_json_string = '{\"name\":\"broker\"}' WHERE id = " +
          std::to_string(*badNet.id));

  const auto loaded = runTask(samples.loadUnsent(std::nullopt));
  ASSERT_EQ(loaded.requests.size(), 1u);
  EXPECT_EQ(loaded.requests[0].cloudJob.id, good.id);
  auto unreadable = loaded.unreadable;
  std::sort(unreadable.begin(), unreadable.end());
  // The expected ids are in store order, which is ascending because a later job gets a higher id.
  EXPECT_EQ(unreadable, (std::vector<std::int64_t>{*notJson.id, *lacksKeys.id}));
  const auto warnings = repositoryLogger->texts(logging::LogLevel::warning);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Dropped unreadable queued job " + std::to_string(*lacksKeys.id)),
            warnings.end());

  const auto nets = runTask(networks.loadUnsent(std::nullopt));
  ASSERT_EQ(nets.requests.size(), 1u);
  EXPECT_EQ(nets.requests[0].cloudJob.id, goodNet.id);
  EXPECT_EQ(nets.unreadable, (std::vector<std::int64_t>{*badNet.id}));
}

TEST_F(DeviceDataJobRepositoryTest, CleanupAnswersTheUnsentRequestsItDeleted) {
  const auto sent = runTask(samples.store(samplesRequest("sent"), std::nullopt));
  const auto retried = runTask(samples.store(samplesRequest("retried"), std::nullopt));
  const auto kept = runTask(samples.store(samplesRequest("kept"), std::nullopt));
  sql<bool>([&](SqlDatabase& db) { return data_access::CloudJobDao::markSent(db, *sent.id); });
  // 21 retries is the first count that the standard rules in job_queues_test.cpp drop; 20 is still
  // kept there.
  execute("UPDATE cloud_job SET retry_count = 21, status = 'httpError' WHERE id = " + std::to_string(*retried.id));

  const auto cleaned = runTask(samples.cleanup());
  // The sent job is missing from this answer, since only requests that never went out are reported
  // to the caller.
  ASSERT_EQ(cleaned.deleted.size(), 1u);
  EXPECT_EQ(cleaned.deleted[0].request.deviceInfo.serialNumber, "retried");
  EXPECT_EQ(cleaned.deleted[0].reason, JobDeletionReason::cleanup);
  // The answered request carries the job's state as it was just before the deletion.
  EXPECT_EQ(cleaned.deleted[0].request.cloudJob.retryCount, 21);
  const auto left = runTask(samples.loadUnsent(std::nullopt));
  ASSERT_EQ(left.requests.size(), 1u);
  EXPECT_EQ(left.requests[0].cloudJob.id, kept.id);
}

}  // namespace
}  // namespace halvex::test
