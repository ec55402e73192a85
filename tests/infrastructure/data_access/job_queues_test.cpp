/*
 * Checks the DAOs behind the job queues (log search, device samples, device networks and reports)
 * and the user table they share, against the fixture's database. A job is a cloud_job row with its
 * status, age and retries, plus a row of the same job in the table of its kind. Tests create jobs
 * through a DAO or seed them with SQL, run a cleanup, load or status change, and compare the ids
 * that are left. The clock is overridden with a fixed time, so ages are exact and move only when a
 * test advances them.
 */
#include <algorithm>

#include "database_fixture.h"
#include "infrastructure/data_access/cloud_job/job_cleanup.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_dao.h"
#include "infrastructure/data_access/log_search_job/log_search_job_dao.h"
#include "infrastructure/data_access/report_job/report_job_dao.h"
#include "infrastructure/data_access/user/user_dao.h"
#include "shared/async/clock.h"

namespace halvex::test {
namespace {

using namespace std::chrono;
using data_access::SqlDatabase;
using data_access::SqlValue;

// Noon UTC on 1 June 2025; seeded ages are subtracted from it.
const auto kNow = sys_days(year(2025) / 6 / 1) + hours(12);

class JobQueuesTest : public DatabaseFixture {
protected:
  void SetUp() override { runTask(initializer()->initialize()); }

  // A log-search job with the given state, stored `age` ago.
  std::int64_t seedLogJob(hours age, int retries = 0, const char* status = "pending",
                          std::optional<int> code = std::nullopt) {
    // Both inserts share one id, which is what makes the cloud_job row a log-search job. The id
    // has to be read right after the first insert, because lastInsertRowId speaks of the latest
    // one. A missing code is bound as an empty SqlValue.
    return sql<std::int64_t>([=](SqlDatabase& db) {
      db.execute("INSERT INTO cloud_job (retry_count, created_on, status, http_error_code) VALUES (?, ?, ?, ?)",
                 {std::int64_t{retries}, data_access::toSqlDateTime(kNow - age), std::string(status),
                  code ? SqlValue(std::int64_t{*code}) : SqlValue{}});
      const auto id = db.lastInsertRowId();
      db.execute("INSERT INTO log_search_job (id, event_json_string) VALUES (?, '{}')", {id});
      return id;
    });
  }
  std::vector<std::int64_t> remainingJobs() {
    // Ordered by id, so the result can be compared directly with ids collected in the order of
    // seeding. It covers jobs of every kind.
    return sql<std::vector<std::int64_t>>([](SqlDatabase& db) {
      std::vector<std::int64_t> ids;
      for (const auto& row : db.query("SELECT id FROM cloud_job ORDER BY id")) ids.push_back(row.integer("id"));
      return ids;
    });
  }

  // Declared before the override that is built from it, and therefore destroyed after it. Both
  // exist before SetUp runs.
  ManualClock clock{kNow};
  ScopedClockOverride clockOverride{clock};
};

// The rows sit on both sides of each limit: 89 days stays and 91 goes, 20 retries stay and 21 go.
// Codes 400, 404, 405, 410 and 413 drop a job after a single failure, while 500, 429, an
// authentication error and a lost connection leave it for another try.
TEST_F(JobQueuesTest, CleanupRulesByTableOfSeededJobs) {
  struct Case {
    const char* what;
    hours age;
    int retries;
    const char* status;
    std::optional<int> code;
    bool deleted;
  } cases[] = {
      {"pending, 91 days old", hours(24 * 91), 0, "pending", std::nullopt, true},
      {"89 days, 20 retries", hours(24 * 89), 20, "httpError", 500, false},
      {"89 days, 21 retries", hours(24 * 89), 21, "httpError", 500, true},
      {"sent yesterday", hours(24), 0, "sent", std::nullopt, true},
      {"404", hours(1), 1, "httpError", 404, true},
      {"400", hours(1), 1, "httpError", 400, true},
      {"405", hours(1), 1, "httpError", 405, true},
      {"410", hours(1), 1, "httpError", 410, true},
      {"413", hours(1), 1, "httpError", 413, true},
      {"500", hours(1), 1, "httpError", 500, false},
      {"429", hours(1), 1, "httpError", 429, false},
      {"401 as authentication error", hours(1), 3, "authenticationError", 401, false},
      {"no connection", hours(1), 2, "error", std::nullopt, false},
  };
  std::vector<std::int64_t> kept;
  for (const auto& c : cases) {
    const auto id = seedLogJob(c.age, c.retries, c.status, c.code);
    if (!c.deleted) kept.push_back(id);
  }
  // A sent job of another kind stays: every kind cleans only its own jobs.
  const auto otherKind = sql<std::int64_t>([](SqlDatabase& db) {
    // No log_search_job row is added for this id, only a device_network_job row, and that alone
    // decides which queue the job belongs to.
    db.execute("INSERT INTO cloud_job (status) VALUES ('sent')");
    const auto id = db.lastInsertRowId();
    db.execute("INSERT INTO device_network_job (id, device_info_json_string, device_network_json_string) VALUES (?, '{}', '{}')", {id});
    return id;
  });
  // Added last because its id is the highest, which keeps the list in the ascending order of
  // remainingJobs.
  kept.push_back(otherKind);

  data_access::LogSearchJobDao dao(database, logger);
  // Eight is the number of table rows marked as deleted; a row added above with that mark changes
  // this count and the log text below.
  EXPECT_EQ(runTask(dao.cleanup(standardJobCleanupRules())), 8);
  EXPECT_EQ(remainingJobs(), kept);
  EXPECT_EQ(logger->texts(logging::LogLevel::debug).back(), "Cleaned up 8 Log Search jobs");
}

// The limit has two numbers: nothing happens up to 500 jobs, and above that the queue is cut down
// to 400. So 501 jobs lose 501 - 400 = 101, and 700 lose 300.
TEST_F(JobQueuesTest, SizeLimitKeepsTheNewest400) {
  struct Case {
    int jobs;
    int deleted;
  } cases[] = {{500, 0}, {501, 101}, {700, 300}};
  for (const auto& c : cases) {
    // Jobs left over from the previous case would otherwise count towards this one's size.
    sql<void>([](SqlDatabase& db) { db.execute("DELETE FROM cloud_job"); });
    std::int64_t last = 0;
    sql<void>([&c, &last](SqlDatabase& db) {
      // One transaction holds all inserts of the case, up to 1400, instead of committing each on
      // its own.
      db.transaction([&] {
        for (int i = 0; i < c.jobs; ++i) {
          // All jobs get the same creation time, so the age rule cannot touch them and only the id
          // tells newer from older.
          db.execute("INSERT INTO cloud_job (created_on) VALUES (?)", {data_access::toSqlDateTime(kNow)});
          last = db.lastInsertRowId();
          db.execute("INSERT INTO log_search_job (id, event_json_string) VALUES (?, '{}')", {last});
        }
      });
    });
    data_access::LogSearchJobDao dao(database, logger);
    EXPECT_EQ(runTask(dao.cleanup(standardJobCleanupRules())), c.deleted) << c.jobs;
    const auto left = remainingJobs();
    ASSERT_EQ(static_cast<int>(left.size()), c.jobs - c.deleted);
    EXPECT_EQ(left.back(), last);
    if (c.deleted > 0) {
      // The 400 highest ids run from last - 399 to last; with ids 1 to 501 that is 102 to 501. The
      // case without a deletion is left out, as its first id is last - 499.
      EXPECT_EQ(left.front(), last - 399);
    }
  }
}

TEST_F(JobQueuesTest, AnEmptyQueueDeletesNothing) {
  data_access::LogSearchJobDao dao(database, logger);
  EXPECT_EQ(runTask(dao.cleanup(standardJobCleanupRules())), 0);
}

// Each failure raises retry_count by one whatever its kind, so a plain error followed by a 404
// gives 2, and the row shows the later status and code.
TEST_F(JobQueuesTest, StatusUpdatesCountFailuresAndNeverUndoSent) {
  data_access::LogSearchJobDao dao(database, logger);
  const auto id = runTask(dao.create(R"({"eventId":"x"})"));
  runTask(dao.setStatusError(id));
  runTask(dao.setStatusHttpError(404, id));
  auto row = sql<data_access::SqlRow>([id](SqlDatabase& db) { return db.query("SELECT * FROM cloud_job WHERE id = ?", {id}).front(); });
  EXPECT_EQ(row.text("status"), "httpError");
  EXPECT_EQ(row.integer("retry_count"), 2);
  EXPECT_EQ(row.integer("http_error_code"), 404);

  runTask(dao.setStatusSent(id));
  // A late failure of a second path that sent the same job changes nothing.
  runTask(dao.setStatusAuthenticationError(id));
  row = sql<data_access::SqlRow>([id](SqlDatabase& db) { return db.query("SELECT * FROM cloud_job WHERE id = ?", {id}).front(); });
  EXPECT_EQ(row.text("status"), "sent");
  // Still 2, so the late failure was not counted either.
  EXPECT_EQ(row.integer("retry_count"), 2);
  EXPECT_TRUE(runTask(dao.loadUnsentJobs()).empty());
  // An id without a job throws, unlike the late failure above, which also changes nothing but
  // passes quietly.
  EXPECT_THROW(runTask(dao.setStatusError(9999)), std::runtime_error);
}

TEST_F(JobQueuesTest, UsersAreStoredOnceAndLongAddressesRefused) {
  data_access::UserDao users(database);
  // 310 letters plus the 10 characters of the domain part make exactly 320, the longest address
  // accepted. The "m" added further down makes it 321.
  const std::string at320 = std::string(310, 'a') + "@example.c";
  ASSERT_EQ(at320.size(), 320u);
  EXPECT_EQ(runTask(users.storeUser({"u1", at320})), (data_access::UserRow{"u1", at320}));
  // A second store of a known id answers nullopt instead of a row, and the address already stored
  // stays.
  EXPECT_EQ(runTask(users.storeUser({"u1", "other@example.com"})), std::nullopt);
  EXPECT_EQ(sql<std::string>([](SqlDatabase& db) { return db.query("SELECT email FROM user WHERE id = 'u1'").front().text("email"); }), at320);
  try {
    runTask(users.storeUser({"u2", at320 + "m"}));
    // Reached only if the store did not throw. FAIL returns from the test rather than throwing, so
    // the handler below cannot hide it.
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Must at most be 320 characters long.");
  }
}

// The value is the only thing that varies, so it identifies a row after loading. The timestamp
// lies five minutes before kNow to keep the time of sampling apart from the time the job was
// created.
data_access::DeviceSampleRequestRow sample(int value) {
  data_access::DeviceSampleRequestRow row;
  row.dataProfile = "DP-1";
  row.requestPayload = {{"Setpoint", value}};
  row.deviceInfo = {{"serialNumber", "00001-2"}};
  row.dataSampleProperties = nlohmann::json::array({{{"name", "Setpoint"}, {"unit", "%"}}});
  row.timestamp = kNow - minutes(5);
  return row;
}

// For u1 the queue holds samples 1 and 4 and the anonymous sample 2, but not sample 3 of u2. Once
// sample 2 is damaged, two are left.
TEST_F(JobQueuesTest, DeviceSamplesLoadPerUserAndDropOnlyAPoisonRow) {
  data_access::DeviceSampleRequestDao dao(database, logger);
  const auto mine = runTask(dao.store(sample(1), data_access::UserRow{"u1", "a@b.c"}));
  const auto anonymous = runTask(dao.store(sample(2), std::nullopt));
  runTask(dao.store(sample(3), data_access::UserRow{"u2", "x@y.z"}));
  // Storing again with a known user keeps that user's address.
  runTask(dao.store(sample(4), data_access::UserRow{"u1", "changed@b.c"}));
  EXPECT_EQ(sql<std::string>([](SqlDatabase& db) { return db.query("SELECT email FROM user WHERE id = 'u1'").front().text("email"); }), "a@b.c");
  EXPECT_EQ(mine.status, CloudJobStatus::pending);
  // Exact equality works because the creation time comes from the overridden clock.
  EXPECT_EQ(mine.createdOn, kNow);

  // A row damaged on disk is dropped and named; the rest of the queue still loads.
  sql<void>([&anonymous](SqlDatabase& db) {
    db.execute("UPDATE device_sample_request SET device_info = 'not json' WHERE cloud_job_id = ?", {*anonymous.id});
  });
  const auto loaded = runTask(dao.loadUnsent(std::string("u1")));
  ASSERT_EQ(loaded.size(), 2u);
  for (const auto& view : loaded) EXPECT_EQ(view.row.deviceInfo["serialNumber"], "00001-2");
  // The first stored row comes first, and it equals what was stored in every field that the row
  // comparison covers.
  EXPECT_EQ(loaded[0].row, sample(1));
  EXPECT_NE(logger->all().find("Dropped unreadable queued job " + std::to_string(*anonymous.id)), std::string::npos);
  // The damaged row was the only one stored without a user, and the load above has already dropped
  // it.
  EXPECT_TRUE(runTask(dao.loadUnsent(std::nullopt)).empty());
}

TEST_F(JobQueuesTest, DeviceDataCleanupAnswersTheUnsentJobsItDeleted) {
  data_access::DeviceNetworkJobDao dao(database, logger);
  data_access::DeviceNetworkJobRow network{{{"serialNumber", "1"}}, {{"devices", nlohmann::json::array()}}};
  const auto old = runTask(dao.store(network, std::nullopt));
  // Only the job stored before this line becomes 91 days old; the three stored after it are new.
  clock.advance(hours(24 * 91));
  const auto sent = runTask(dao.store(network, std::nullopt));
  const auto failing = runTask(dao.store(network, std::nullopt));
  const auto fine = runTask(dao.store(network, std::nullopt));
  sql<void>([&](SqlDatabase& db) {
    data_access::CloudJobDao::markSent(db, *sent.id);
    // One failure with 413 is enough for the rules to drop the job, however young it is.
    data_access::CloudJobDao::recordFailure(db, *failing.id, CloudJobStatus::httpError, 413);
  });
  const auto deleted = runTask(dao.cleanup(standardJobCleanupRules()));
  std::vector<std::int64_t> ids;
  for (const auto& d : deleted) {
    ids.push_back(*d.first.job.id);
    EXPECT_EQ(d.second, JobDeletionReason::cleanup);
    EXPECT_EQ(d.first.row, network);
  }
  std::sort(ids.begin(), ids.end());
  // The sent job is deleted as well, as the remaining ids below show, but it is not answered: the
  // caller hears only of jobs whose data never went out.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{*old.id, *failing.id}));
  EXPECT_EQ(remainingJobs(), std::vector<std::int64_t>{*fine.id});
}

// The serial also goes into the correlation id and the sensor serial, so each report can be
// recognized in the log. userId is "u1" in every report; which user a report belongs to is decided
// by the user passed to store, as report 003 of u2 shows.
data_access::MidReportJobRow report(const std::string& serial, bool withProfile) {
  data_access::MidReportJobRow r;
  r.correlationId = "corr-" + serial;
  r.midSensorSerialNumber = "S-" + serial;
  r.deviceInfo = {"04A1B2C3D4E5F6", "SIC123", serial, kNow - hours(1), R"({"app":"1.2"})",
                  withProfile ? std::optional<data_access::StoredDataProfile>({"DP-9", "3"}) : std::nullopt};
  r.templateId = "mid-template";
  r.language = "de";
  r.timezone = "Europe/Berlin";
  r.data = R"({"meter":"E1","installationImages":[]})";
  r.userId = "u1";
  return r;
}

TEST_F(JobQueuesTest, ReportsRoundTripWithTheirDeviceAndAreDeletedPerUser) {
  data_access::ReportJobDao dao(database, logger);
  const data_access::UserRow user{"u1", "a@b.c"};
  const auto withProfile = runTask(dao.store(report("001", true), user));
  runTask(dao.store(report("002", false), user));
  runTask(dao.store(report("003", true), data_access::UserRow{"u2", "o@b.c"}));
  EXPECT_EQ(runTask(dao.countUnsent("u1")), 2);

  auto loaded = runTask(dao.loadUnsent("u1"));
  ASSERT_EQ(loaded.size(), 2u);
  std::sort(loaded.begin(), loaded.end(), [](auto& a, auto& b) { return a.job.id < b.job.id; });
  auto expected = report("001", true);
  // The builder cannot know the id and creation time, so the job part is taken from what store
  // answered.
  expected.job = withProfile;
  EXPECT_EQ(loaded[0], expected);
  EXPECT_EQ(loaded[1].deviceInfo.dataProfile, std::nullopt);

  // The first argument is the reason, which ends up in the log entry checked at the end.
  runTask(dao.deleteAllCloudJobs("signOut", "u1"));
  EXPECT_TRUE(runTask(dao.loadUnsent("u1")).empty());
  EXPECT_EQ(runTask(dao.loadUnsent("u2")).size(), 1u);
  // The cascades leave nothing of the deleted reports behind.
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) {
              // Three is one row in each table, all belonging to report 003 of u2, which has a
              // data profile. A device or profile row left over from u1 would raise the sum.
              return db.query("SELECT (SELECT count(*) FROM report_job) + (SELECT count(*) FROM device_info) + "
                              "(SELECT count(*) FROM data_profile) AS n").front().integer("n");
            }),
            3);
  EXPECT_NE(logger->all().find("MID Report deleted.\nCorrelation ID: corr-001\nMaster Serial Number: 001\nSlave Serial Number: S-001\nReason: signOut"),
            std::string::npos);
}

// Both ways of learning an address are covered: u1 gets it through storeUser, u2 through a later
// report.
TEST_F(JobQueuesTest, AReportsUserRowMadeWithoutAnAddressTakesItOnceKnown) {
  data_access::ReportJobDao reports(database, logger);
  data_access::UserDao users(database);
  const auto email = [this] {
    return sql<std::string>([](SqlDatabase& db) { return db.query("SELECT email FROM user WHERE id = 'u1'").front().text("email"); });
  };
  runTask(reports.store(report("001", true), data_access::UserRow{"u1", ""}));
  // The answer is nullopt because the row already existed, yet the missing address is filled in.
  EXPECT_EQ(runTask(users.storeUser({"u1", "a@b.c"})), std::nullopt);
  EXPECT_EQ(email(), "a@b.c");
  // A known address stays, whoever names another one.
  runTask(reports.store(report("002", true), data_access::UserRow{"u1", "other@b.c"}));
  runTask(users.storeUser({"u1", "other@b.c"}));
  EXPECT_EQ(email(), "a@b.c");

  runTask(reports.store(report("003", true), data_access::UserRow{"u2", ""}));
  runTask(reports.store(report("004", true), data_access::UserRow{"u2", "b@b.c"}));
  EXPECT_EQ(sql<std::string>([](SqlDatabase& db) { return db.query("SELECT email FROM user WHERE id = 'u2'").front().text("email"); }),
            "b@b.c");
}

// One failed report and 519 more make 520, and cutting them to 400 deletes 120.
TEST_F(JobQueuesTest, ReportsKeepTheirFailedUploadsAndLoseOnlyTheOldestOverTheLimit) {
  data_access::ReportJobDao dao(database, logger);
  const data_access::UserRow user{"u1", "a@b.c"};
  const auto failed = runTask(dao.store(report("1", true), user));
  // Under the standard rules a 400 drops the job with the reason cleanup. The report rules have to
  // leave it alone, so the reason checked below is reduceSize for this report too.
  sql<void>([&](SqlDatabase& db) { data_access::CloudJobDao::recordFailure(db, *failed.id, CloudJobStatus::httpError, 400); });
  // Stored after the failed report under the same fixed time, which leaves that one with the
  // lowest id and so among the first to go.
  for (int i = 0; i < 519; ++i) runTask(dao.store(report(std::to_string(i + 2), false), user));
  const auto deleted = runTask(dao.cleanup(reportJobCleanupRules()));
  ASSERT_EQ(deleted.size(), 120u);
  for (const auto& [r, reason] : deleted) EXPECT_EQ(reason, JobDeletionReason::reduceSize);
  // A report refused with 400 is not dropped by a rule; it goes only as one of the oldest.
  EXPECT_TRUE(std::any_of(deleted.begin(), deleted.end(), [&](auto& d) { return d.first.job.id == failed.id; }));
}

}  // namespace
}  // namespace halvex::test
