/*
 * Checks how a log search event is written and read as JSON, and how the job service stores, sends
 * and resends events. The plain tests work on the event alone. The fixture tests wire a service to
 * a real database and a fake cloud: create stores an event and returns its job id, submit sends it
 * and moves the job's status, and publishAndSubmitUnsentEvents takes up what is still unsent. The
 * database must be initialized before the repository is used, and the checks after a failed send
 * first let pending work settle.
 */
#include "cloud_communication/log_search/log_search_job_service.h"

#include <gtest/gtest.h>

#include "domain/device/firmware_version.h"
#include "fake_cloud/fake_cloud.h"
#include "infrastructure/data_access/log_search_job/log_search_job_repository_impl.h"
#include "infrastructure/data_access/sql_database.h"
#include "../../infrastructure/data_access/database_fixture.h"

namespace halvex::test {
namespace {

using namespace std::chrono;
using data_access::SqlDatabase;

// Signs every request with a token of the program itself, from the fake identity provider.
class MachineTokenInterceptor final : public cloud::HalvexHttpInterceptor {
public:
  explicit MachineTokenInterceptor(std::string token) : token_(std::move(token)) {}
  QCoro::Task<cloud::HalvexHttpRequest> beforeRequestSent(cloud::HalvexHttpRequest request) override {
    // Works on a copy of the headers and builds a new request from it.
    auto headers = request.headers;
    headers.set("Authorization", "Bearer " + token_);
    co_return request.copyWithHeaders(headers);
  }

private:
  std::string token_;
};

// Gets the token by a client credentials request through a client without interceptors, because
// there is no token to sign with yet. An answer without access_token makes at() throw, so a failed
// login ends SetUp at once.
std::string machineToken(fake_cloud::FakeCloud& cloud) {
  auto client = std::make_shared<cloud::DefaultHttpClient>(cloud.baseUrl(), cloud::InterceptorList{});
  const auto& c = cloud.credentials();
  // Each value is percent-encoded, as a plain & or = in the secret would split the form into wrong
  // fields.
  const std::string form = "grant_type=client_credentials&client_id=" + cloud::encodeUriComponent(c.m2mClientId) +
                           "&client_secret=" + cloud::encodeUriComponent(c.m2mClientSecret) +
                           "&audience=" + cloud::encodeUriComponent(c.audience);
  cloud::HttpHeaders headers{{"Content-Type", "application/x-www-form-urlencoded"}};
  const auto answer = runTask(client->post("/oauth/token", form, headers));
  return nlohmann::json::parse(answer.body).at("access_token").get<std::string>();
}

// Builds the same event for the same id on each call, so a test can create, submit and compare
// with separate calls. The 12:05:09 in UTC with an offset of 60 minutes is written as
// 13:05:09+0100.
LogSearchEventDto event(const std::string& id) {
  LogSearchEventDto e;
  e.eventId = id;
  e.appVersion = "1.0.0+1";
  e.success = false;
  e.errorId = LogSearchErrorId::tagLost;
  e.eventDuration = milliseconds(1500);
  e.nfcType = NfcType::nxp;
  e.deviceFirmware = FirmwareVersion{1, 2, 3, 4}.toString();
  e.eventTimestamp = LocalTimestamp{sys_days(year(2024) / 3 / 1) + hours(12) + minutes(5) + seconds(9), minutes(60)};
  return e;
}

class LogSearchJobServiceTest : public DatabaseFixture {
public:
  void SetUp() override {
    runTask(initializer()->initialize());
    auto client = std::make_shared<cloud::DefaultHttpClient>(
        cloud.baseUrl(), cloud::InterceptorList{std::make_shared<MachineTokenInterceptor>(machineToken(cloud))});
    api = std::make_shared<cloud::LogSearchApi>(client, cloud::ClientApiFactory::logSearchConfiguration(env::AppKind::dev));
    repository = std::make_shared<data_access::LogSearchJobRepositoryImpl>(
        std::make_shared<data_access::LogSearchJobDao>(database, logger), logger);
    service = std::make_shared<cloud::LogSearchJobServiceImpl>(api, repository, logger);
  }

  // Reads the current row of a job. The id must still be stored: front() takes the first row
  // without asking whether there is one.
  data_access::SqlRow job(std::int64_t id) {
    return sql<data_access::SqlRow>([id](SqlDatabase& db) { return db.query("SELECT * FROM cloud_job WHERE id = ?", {id}).front(); });
  }
  // The condition is never true, so events are processed for the whole 200 ms. That gives work
  // that nobody awaits time to reach the database.
  void settle() { drainEvents(); processEventsUntil([] { return false; }, milliseconds(200)); }

  // Declared before the API and the service, so it is destroyed after them.
  fake_cloud::FakeCloud cloud;
  std::shared_ptr<cloud::LogSearchApi> api;
  std::shared_ptr<data_access::LogSearchJobRepositoryImpl> repository;
  std::shared_ptr<cloud::LogSearchJobServiceImpl> service;
};

TEST(LogSearchEventDtoTest, PayloadIsTheLocalTimeATabAndAll33Keys) {
  const auto e = event("READ");
  const auto payload = e.toPayload();
  ASSERT_EQ(payload.rfind("2024-03-01T13:05:09+0100\t", 0), 0u) << payload;
  // The ordered JSON type keeps the keys in the order they were written. The plain type sorts
  // them, and the checks of the first and last key would say nothing about the payload.
  const auto json = nlohmann::ordered_json::parse(payload.substr(payload.find('\t') + 1));
  // Counted before the lookups below, since [] on a JSON object that is not const adds a missing
  // key as null. Fields without a value are therefore proven to be written as null, not left out.
  EXPECT_EQ(json.size(), 33u);
  EXPECT_EQ(json.begin().key(), "appVersion");
  EXPECT_EQ(std::prev(json.end()).key(), "logMessage");
  EXPECT_EQ(json["errorId"], "TAG_LOST");
  EXPECT_EQ(json["eventDuration"], 1500);
  EXPECT_TRUE(json["bluetoothConverterAddress"].is_null());
  EXPECT_EQ(LogSearchEventDto::fromJson(nlohmann::json::parse(json.dump())), e);
}

// Reading is lenient by field: an unknown error id or tunnel state becomes unknown, and an
// unreadable firmware or profile source becomes empty. An unknown nfcType, or JSON that is no
// object, throws.
TEST(LogSearchEventDtoTest, ReadingStoredEventsByTable) {
  struct Case {
    const char* json;
    bool fails;
    // Stays empty for the failing cases, where the loop never calls it.
    std::function<void(const LogSearchEventDto&)> check;
  } cases[] = {
      {R"({"errorId":"NOT_A_CODE"})", false, [](auto& e) { EXPECT_EQ(e.errorId, LogSearchErrorId::unknown); }},
      {R"({"qvTunnelState":"SIDEWAYS"})", false, [](auto& e) { EXPECT_EQ(e.qvTunnelState, QvTunnelState::unknown); }},
      {R"({"eventDuration":12.9,"httpStatus":404.0})", false,
       [](auto& e) {
         // The fraction is cut off; rounding would give 13.
         EXPECT_EQ(e.eventDuration, milliseconds(12));
         EXPECT_EQ(e.httpStatus, 404);
       }},
      {R"({"deviceFirmware":"garbage","deviceProfileSource":"ELSEWHERE"})", false,
       [](auto& e) {
         EXPECT_EQ(e.deviceFirmware, std::nullopt);
         EXPECT_EQ(e.deviceProfileSource, std::nullopt);
       }},
      {R"({"eventTimestamp":"2024-03-01T13:05:09-0230"})", false,
       [](auto& e) { EXPECT_EQ(formatEventTimestamp(*e.eventTimestamp), "2024-03-01T13:05:09-0230"); }},
      {R"({"nfcType":"FELICA"})", true, nullptr},
      {R"([1,2])", true, nullptr},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      EXPECT_ANY_THROW(LogSearchEventDto::fromJson(nlohmann::json::parse(c.json))) << c.json;
    } else {
      c.check(LogSearchEventDto::fromJson(nlohmann::json::parse(c.json)));
    }
  }
  EXPECT_EQ(wireValue(LogSearchErrorId::unknown), "UNKNOWN");
  EXPECT_EQ(logSearchErrorIdWithName("WRONG_POWER_STATE"), LogSearchErrorId::wrongPowerState);
}

TEST_F(LogSearchJobServiceTest, ASentEventReachesTheLogSearchAndItsJobIsSent) {
  const auto id = runTask(service->create(event("READ")));
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(runTask(service->submit(event("READ"), id)));
  const auto posted = cloud.requests("POST", "/api/v3/logs/corvan/development/corvan-analytics-event-log");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].header("Content-Type"), "text/plain;charset=utf-8");
  // The stored and the submitted event come from separate calls, so this holds only because
  // event() is fixed for an id.
  EXPECT_EQ(posted[0].body, event("READ").toPayload());
  EXPECT_EQ(job(*id).text("status"), "sent");
}

// A 401 has a status of its own and stores no code. The 404 and 503 share httpError and differ by
// their code, while a dropped connection is an httpError without one.
TEST_F(LogSearchJobServiceTest, FailedSendsMoveTheJobByTheAnswer) {
  struct Case {
    fake_cloud::Failure failure;
    const char* status;
    std::optional<std::int64_t> code;
    std::int64_t retries;  // a refused authorisation counts against the job like any failure
  } cases[] = {
      {fake_cloud::Failure::withStatus(401), "authenticationError", std::nullopt, 1},
      {fake_cloud::Failure::withStatus(404), "httpError", 404, 1},
      {fake_cloud::Failure::withStatus(503), "httpError", 503, 1},
      {fake_cloud::Failure::dropped(), "httpError", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    // A new job for each case starts at no retries, so one failed send has to give exactly 1.
    const auto id = runTask(service->create(event("WRITE")));
    cloud.fail("POST", "/api/v3/logs/.*", c.failure);
    EXPECT_FALSE(runTask(service->submit(event("WRITE"), id)));
    settle();
    const auto row = job(*id);
    EXPECT_EQ(row.text("status"), c.status);
    EXPECT_EQ(row.integer("retry_count"), c.retries);
    EXPECT_EQ(row.optionalInteger("http_error_code"), c.code);
  }
}

TEST_F(LogSearchJobServiceTest, TheCloudDownThenBackNothingIsLostAndAPoisonRowDoesNotBlockTheRest) {
  cloud.fail("POST", "/api/v3/logs/.*", fake_cloud::Failure::withStatus(503).always());
  for (int i = 0; i < 3; ++i) {
    const auto id = runTask(service->create(event("E" + std::to_string(i))));
    runTask(service->submit(event("E" + std::to_string(i)), id));
  }
  settle();
  const auto poison = runTask(service->create(event("broken")));
  sql<void>([&poison](SqlDatabase& db) {
    // The row stays valid JSON but holds an nfcType that reading refuses, so the failure arises
    // when the event is rebuilt and not in the database.
    db.execute("UPDATE log_search_job SET event_json_string = '{\"nfcType\":\"FELICA\"}' WHERE id = ?", {*poison});
  });
  EXPECT_FALSE(runTask(service->publishAndSubmitUnsentEvents()));
  settle();

  cloud.clearFailures();
  // Leaves only the requests of the second run to count; the earlier attempts carried the same
  // event ids.
  cloud.clearRequests();
  // Not all: the unreadable row stays unsent, so the run is no full success.
  EXPECT_FALSE(runTask(service->publishAndSubmitUnsentEvents()));
  std::vector<std::string> sentIds;
  for (const auto& payload : cloud.logSearchPayloads()) {
    const auto sent = nlohmann::json::parse(payload.substr(payload.find('\t') + 1));
    sentIds.push_back(sent["eventId"]);
    EXPECT_EQ(sent["deviceFirmware"], "1 V02.03-0004") << "the firmware text survives the queue";
  }
  // Exactly one each: 0 would be a lost event, 2 an event sent twice.
  EXPECT_EQ(std::count(sentIds.begin(), sentIds.end(), "E0"), 1);
  EXPECT_EQ(std::count(sentIds.begin(), sentIds.end(), "E1"), 1);
  EXPECT_EQ(std::count(sentIds.begin(), sentIds.end(), "E2"), 1);
  EXPECT_NE(logger->all().find("Dropped unreadable log search job " + std::to_string(*poison)), std::string::npos);
  // Four rows are waiting, and the unreadable one is left out before the count. It is dropped from
  // the run only; its row stays.
  EXPECT_NE(logger->all().find("Found 3 log search events to publish."), std::string::npos);
  // The cleanup of the same run removed what was sent; only the unreadable row waits.
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) { return db.query("SELECT count(*) AS n FROM cloud_job").front().integer("n"); }), 1);
}

TEST_F(LogSearchJobServiceTest, WithoutConnectionTheJobWaitsInErrorForTheNextRun) {
  // Nothing listens on the port of a cloud that is gone.
  auto port = std::make_unique<fake_cloud::FakeCloud>();
  // The address is copied before the cloud is destroyed in the next line.
  const auto unreachable = port->baseUrl();
  port.reset();
  auto offlineApi = std::make_shared<cloud::LogSearchApi>(std::make_shared<cloud::DefaultHttpClient>(unreachable, cloud::InterceptorList{}),
                                                          cloud::ClientApiFactory::logSearchConfiguration(env::AppKind::dev));
  // Shares the fixture's repository, so job() can read what this service stores.
  cloud::LogSearchJobServiceImpl offline(offlineApi, repository, logger);
  const auto id = runTask(offline.create(event("OFFLINE")));
  EXPECT_FALSE(runTask(offline.submit(event("OFFLINE"), id)));
  settle();
  // A connection that cannot be made gives error, whereas one dropped during the request gives
  // httpError. Both count as a retry.
  EXPECT_EQ(job(*id).text("status"), "error");
  EXPECT_EQ(job(*id).integer("retry_count"), 1);
  EXPECT_NE(logger->all().find("Not submitting event due to missing internet connection"), std::string::npos);
}

TEST_F(LogSearchJobServiceTest, WithoutAQueueEventsAreSentOnceAndNeverStored) {
  // Without a repository, create returns no id and submit sends directly. A failed event is not
  // kept, so the later run finds nothing to do and reports success.
  cloud::LogSearchJobServiceImpl direct(api, nullptr, logger);
  EXPECT_EQ(runTask(direct.create(event("X"))), std::nullopt);
  cloud.fail("POST", "/api/v3/logs/.*", fake_cloud::Failure::withStatus(500));
  EXPECT_FALSE(runTask(direct.submit(event("X"), std::nullopt)));
  EXPECT_TRUE(runTask(direct.publishAndSubmitUnsentEvents()));
  EXPECT_NE(logger->all().find("Failed to submit X event"), std::string::npos);
}

}  // namespace
}  // namespace halvex::test
