/*
 * Runs the opening of the encrypted database against real files: the first start, later starts
 * with the kept key, recovery from a lost key or damaged file, and waiting while another
 * connection holds the lock. Most tests initialize, close, change the key or file, then initialize
 * again with a new provider and look at the rows, settings, secrets and logs left behind. Closing
 * comes before the change, so that the next start really reads from the disk. The last test covers
 * the text form of dates on its own.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <thread>

// Has to stand before the include, since a header can only react to a macro that is already
// defined.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "database_fixture.h"
#include "infrastructure/data_access/cloud_job/cloud_job_outcome_writer.h"
#include "infrastructure/data_access/cloud_job/job_cleanup.h"
#include "infrastructure/data_access/sql_database.h"
#include "infrastructure/data_access/sql_date_time.h"

namespace halvex::test {
namespace {

using data_access::SqlDatabase;

// Gives fewer than n bytes when the file is shorter, and an empty string when it cannot be opened.
std::string fileHead(const std::filesystem::path& file, size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string head(n, '\0');
  in.read(head.data(), static_cast<std::streamsize>(n));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

class DatabaseOpeningTest : public DatabaseFixture {
protected:
  // A first start, then a start whose key was lost: the second one recovers.
  void startThenLoseTheKey() {
    runTask(initializer()->initialize());
    database->close();
    runTask(secrets->deleteKey("db_key"));
    database = makeProvider();
    runTask(initializer()->initialize());
    // The member is left closed, so a caller that wants to read rows has to put in a new provider
    // first.
    database->close();
  }
};

// Another process's connection holding the file exclusively for longer than one busy time-out
// (2 s), so that a single try of a statement fails with "database is locked".
class LockHolder {
public:
  // Returns only once the lock is held, so the code after it is certain to meet a locked file. The
  // path and key are copied into the thread, which goes on after the constructor has returned.
  LockHolder(const std::filesystem::path& file, const std::string& key) {
    thread_ = std::thread([this, file, key] {
      auto db = SqlDatabase::open(file, key);
      // With this locking mode COMMIT does not give the file lock back; the lock goes when the
      // connection closes at the end of the thread.
      db->exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM cloud_job;");
      locked_ = true;
      // A try that starts at once gives up after about 2000 ms, which leaves some 600 ms of lock
      // for the next try to wait out. A hold below 2000 ms would let the first try succeed and
      // test no retry.
      std::this_thread::sleep_for(std::chrono::milliseconds(2600));
      db->exec("COMMIT");
    });
    while (!locked_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Waits until the thread has let go, so the end of the enclosing block also means the end of the
  // lock.
  ~LockHolder() { thread_.join(); }

private:
  std::atomic<bool> locked_{false};
  std::thread thread_;
};

TEST_F(DatabaseOpeningTest, FirstStartMakesKeyAndEncryptedFileWithTheTables) {
  runTask(initializer()->initialize());

  const auto key = runTask(secrets->tryGetString("db_key"));
  ASSERT_TRUE(key.has_value());
  // 32 bytes in Base64 take 11 groups of four characters, which makes 44, and the last group ends
  // in one "=".
  EXPECT_EQ(key->size(), 44u);
  EXPECT_EQ(key->back(), '=');
  // This is the URL form of Base64, with "-" and "_" in place of "+" and "/".
  EXPECT_EQ(key->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="), std::string::npos);

  ASSERT_TRUE(std::filesystem::exists(databaseFile()));
  // A plain SQLite file starts with its magic text; an encrypted one does not.
  EXPECT_NE(fileHead(databaseFile(), 15), "SQLite format 3");

  const auto tables = sql<std::vector<std::string>>([](SqlDatabase& db) {
    std::vector<std::string> names;
    // Ordering by rowid lists the tables as they were created, so the expected list also fixes
    // that order. SQLite's own tables are left out.
    for (const auto& row : db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"))
      names.push_back(row.text("name"));
    return names;
  });
  EXPECT_EQ(tables, (std::vector<std::string>{"cloud_job", "user", "device_sample_request", "device_network_job",
                                               "log_search_job", "report_job", "device_info", "data_profile"}));
  const auto job = sql<data_access::SqlRow>([](SqlDatabase& db) {
    // With no values given, the row shows the defaults that the schema itself sets.
    db.execute("INSERT INTO cloud_job DEFAULT VALUES");
    return db.query("SELECT * FROM cloud_job").front();
  });
  EXPECT_EQ(job.text("status"), "pending");
  EXPECT_EQ(job.integer("retry_count"), 0);
  EXPECT_TRUE(job.isNull("http_error_code"));
  EXPECT_NO_THROW(data_access::fromSqlDateTime(job.text("created_on")));
}

TEST_F(DatabaseOpeningTest, TheKeyIsKeptAcrossStartsAndNeverLogged) {
  runTask(initializer()->initialize());
  const auto key = runTask(secrets->tryGetString("db_key"));
  sql<void>([](SqlDatabase& db) { db.execute("INSERT INTO user (id, email) VALUES ('u1', 'a@b.c')"); });
  database->close();

  database = makeProvider();
  runTask(initializer()->initialize());
  // A key made anew would not open the old file; the same key and the one user row together show
  // that nothing was replaced.
  EXPECT_EQ(runTask(secrets->tryGetString("db_key")), key);
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) { return db.query("SELECT count(*) AS n FROM user").front().integer("n"); }), 1);
  // The logger belongs to the fixture and is shared by both initializers, so this covers the lines
  // of both starts.
  EXPECT_EQ(logger->all().find(*key), std::string::npos);
}

TEST_F(DatabaseOpeningTest, APlainSqliteReaderCannotOpenTheFile) {
  runTask(initializer()->initialize());
  database->close();
  // The same engine without the key sees no database.
  sqlite3* plain = nullptr;
  // Opening succeeds even here, because SQLite does not read the file until the first statement;
  // the error comes from the query below.
  ASSERT_EQ(sqlite3_open_v2(databaseFile().c_str(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(plain, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_NOTADB);
  sqlite3_close(plain);
}

TEST_F(DatabaseOpeningTest, AnEmptyStoredKeyNeverGivesAFileWithoutEncryption) {
  EXPECT_THROW(SqlDatabase::open(databaseFile(), ""), std::invalid_argument);
  EXPECT_FALSE(std::filesystem::exists(databaseFile())) << "refused before anything is created";

  // An empty stored key counts as no key: the start has to make a new one of 44 characters and not
  // pass the empty one on.
  runTask(secrets->setString("db_key", ""));
  runTask(initializer()->initialize());
  sql<void>([](SqlDatabase& db) { db.execute("INSERT INTO cloud_job DEFAULT VALUES"); });
  database->close();
  const auto key = runTask(secrets->tryGetString("db_key"));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 44u);
  EXPECT_NE(fileHead(databaseFile(), 15), "SQLite format 3");
}

// Files of earlier builds hold a table of refusal counts that no build reads now: such a file opens
// as it is, with its jobs, and a job whose refusals were counted there can still be deleted.
TEST_F(DatabaseOpeningTest, AnEarlierFileWithTheRefusalTableOpensAndKeepsItsJobs) {
  runTask(initializer()->initialize());
  sql<void>([](SqlDatabase& db) {
    db.exec(R"(CREATE TABLE "cloud_job_refusal" ("id" INTEGER NOT NULL PRIMARY KEY REFERENCES "cloud_job" ("id") ON DELETE CASCADE, "refusal_count" INTEGER NOT NULL DEFAULT 0))");
    db.execute("INSERT INTO cloud_job (status, retry_count) VALUES ('authenticationError', 3)");
    db.execute("INSERT INTO cloud_job_refusal (id, refusal_count) VALUES ((SELECT max(id) FROM cloud_job), 7)");
  });
  database->close();

  database = makeProvider();
  runTask(initializer()->initialize());
  const auto job = sql<data_access::SqlRow>([](SqlDatabase& db) { return db.query("SELECT * FROM cloud_job").at(0); });
  EXPECT_EQ(job.text("status"), "authenticationError");
  EXPECT_EQ(job.integer("retry_count"), 3);
  // Unset and false both pass; only true would mean that a recovery had replaced the file.
  EXPECT_NE(runTask(localSettings->tryGetBool("db_access_failed_before")), true) << "no recovery";
  const auto left = sql<std::int64_t>([&](SqlDatabase& db) {
    EXPECT_TRUE(data_access::CloudJobDao::recordFailure(db, job.integer("id"), CloudJobStatus::authenticationError, 401));
    EXPECT_EQ(db.query("SELECT retry_count FROM cloud_job").at(0).integer("retry_count"), 4) << "a refusal is a retry";
    // The refusal row goes only through ON DELETE CASCADE, which SQLite follows only on
    // connections with foreign keys switched on. A count of 0 below therefore also shows that they
    // are on.
    db.execute("DELETE FROM cloud_job");
    return db.query("SELECT count(*) AS n FROM cloud_job_refusal").front().integer("n");
  });
  EXPECT_EQ(left, 0);
}

// One way to make the database unreadable. The damage runs while the database is closed, and the
// name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct RecoveryCase {
  const char* name;
  std::function<void(DatabaseOpeningTest&)> damage;
};

class DatabaseRecoveryTest : public DatabaseOpeningTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(DatabaseRecoveryTest, AnUnreadableFileIsReplacedByAnEmptyOneAndRecorded) {
  runTask(initializer()->initialize());
  sql<void>([](SqlDatabase& db) { db.execute("INSERT INTO cloud_job DEFAULT VALUES"); });
  database->close();
  GetParam().damage(*this);

  database = makeProvider();
  std::vector<DatabaseRuntimeErrorReport> reports;
  // The callback is a coroutine that uses its captures, so the lambda has to live until it has
  // finished. The initializer holding it lives to the end of this statement, and runTask does not
  // return before the work is done.
  runTask(initializer([&reports](DatabaseRuntimeErrorReport r) -> QCoro::Task<void> {
            reports.push_back(r);
            co_return;
          })->initialize());

  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) { return db.query("SELECT count(*) AS n FROM cloud_job").front().integer("n"); }), 0);
  EXPECT_EQ(runTask(localSettings->tryGetBool("db_access_failed_before")), true);
  const auto diagnostic = runTask(localSettings->tryGetString("db_debug_string"));
  ASSERT_TRUE(diagnostic.has_value());
  // The text says false although the setting is true by now: it records the state before this
  // recovery.
  EXPECT_EQ(*diagnostic, "AppVersion: 1.0.0-7, DB access failed before: false;");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].diagnostic, *diagnostic);
  EXPECT_EQ(reports[0].message, "Failed to access the database. Deleting the database and trying again.");
  // Searching backwards from position 0 can only match at the start, so this compares the prefix
  // and leaves the engine's own message open.
  EXPECT_EQ(reports[0].detail.rfind("SQLiteException:\n", 0), 0u);
  EXPECT_EQ(logger->texts(logging::LogLevel::error),
            std::vector<std::string>{"Failed to access the database. Deleting the database and trying again."});
  EXPECT_TRUE(runTask(secrets->tryGetString("db_key")).has_value());

  // The unreadable file is kept beside the new one under a dated name, with its key.
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(databaseFile().parent_path()))
    if (entry.path().filename().string().rfind("db.sqlite.damaged-", 0) == 0) aside.push_back(entry.path().filename());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(logger->texts(logging::LogLevel::warning),
            std::vector<std::string>{"The unreadable database file was kept as " + aside[0] + "."});
  // The key's name is "db_key" plus the file's suffix, for example "db_key.damaged-" and the date.
  // In the KeyDeleted case the old key is already gone, so what is kept is the key the failed
  // opening used, which need not be the one that can read the file.
  EXPECT_TRUE(runTask(secrets->tryGetString("db_key" + aside[0].substr(std::string("db.sqlite").size()))).has_value());
}

// Each recovery keeps its file and key: only the newest three stay, older files go with their keys.
TEST_F(DatabaseOpeningTest, RecoveriesKeepOnlyTheNewestThreeDamagedFilesWithTheirKeys) {
  // Earlier recoveries, two of them within one second ("-2" is older than "-10").
  const std::vector<std::string> earlier{".damaged-20200101T000000Z", ".damaged-20200101T000000Z-2",
                                         ".damaged-20200101T000000Z-10"};
  // With the file that the recovery adds there are four, one too many. The name without a number
  // is the oldest of the three and has to go.
  for (const auto& suffix : earlier) {
    std::ofstream(databaseFile().string() + suffix) << "old";
    runTask(secrets->setString("db_key" + suffix, "old key"));
  }
  startThenLoseTheKey();

  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(databaseFile().parent_path()))
    if (entry.path().filename().string().rfind("db.sqlite.damaged-", 0) == 0)
      aside.push_back(entry.path().filename().string().substr(std::string("db.sqlite").size()));
  // This sorts as text, where "-10" comes before "-2", so the expected places differ from the
  // order of age: earlier[2], then earlier[1], then the new file with its later date.
  std::sort(aside.begin(), aside.end());
  ASSERT_EQ(aside.size(), 3u);
  EXPECT_EQ(aside[0], earlier[2]);
  EXPECT_EQ(aside[1], earlier[1]);
  EXPECT_NE(aside[2].rfind(".damaged-2020", 0), 0u) << "the new recovery's file stays";
   // The deleted file's key is gone, the kept ones' stay.
  EXPECT_FALSE(runTask(secrets->tryGetString("db_key" + earlier[0])).has_value());
  EXPECT_TRUE(runTask(secrets->tryGetString("db_key" + earlier[1])).has_value());
  EXPECT_TRUE(runTask(secrets->tryGetString("db_key" + earlier[2])).has_value());
}

// Overwrites `count` bytes at `offset` of the file, or cuts it there.
void damageFile(const std::filesystem::path& file, std::uintmax_t offset, size_t count) {
  // A failed ASSERT leaves only this function, and the calling test goes on with an undamaged
  // file.
  ASSERT_GT(std::filesystem::file_size(file), offset + count);
  if (count == 0) {
    std::filesystem::resize_file(file, offset);
    return;
  }
  // Opening for both reading and writing keeps the contents; opening for writing alone would empty
  // the file first.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out << std::string(count, '\xA5');
}

// The first two cases leave the file whole and change the key; the other three keep the key and
// damage the file. The same checks run for all five, so recovery must not depend on how the
// database became unreadable.
INSTANTIATE_TEST_SUITE_P(
    Damage, DatabaseRecoveryTest,
    ::testing::Values(
        RecoveryCase{"KeyDeleted", [](DatabaseOpeningTest& t) { runTask(t.secrets->deleteKey("db_key")); }},
        RecoveryCase{"KeyChanged",
                     [](DatabaseOpeningTest& t) { runTask(t.secrets->setString("db_key", data_access::generateDatabaseKey())); }},
        RecoveryCase{"GarbageFile",
                     [](DatabaseOpeningTest& t) {
                       std::ofstream(t.databaseFile(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
                     }},
        // The first page reads well, so the file opens; a table page further in does not.
        RecoveryCase{"GarbledPage",
                     [](DatabaseOpeningTest& t) { damageFile(t.databaseFile(), std::filesystem::file_size(t.databaseFile()) / 2, 64); }},
        RecoveryCase{"TruncatedFile",
                     [](DatabaseOpeningTest& t) { damageFile(t.databaseFile(), std::filesystem::file_size(t.databaseFile()) / 2, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseOpeningTest, RecoveriesCarryTheirHistoryUpTo512Characters) {
  runTask(localSettings->setString("db_debug_string", std::string(600, 'h')));
  startThenLoseTheKey();
  const auto first = *runTask(localSettings->tryGetString("db_debug_string"));
  EXPECT_EQ(first.size(), 512u);
  // The new entry goes in front and the end is cut. It takes 52 characters and a space, so 459 of
  // the 600 old ones remain within the 512.
  EXPECT_EQ(first.rfind("AppVersion: 1.0.0-7, DB access failed before: false; hhh", 0), 0u);

  runTask(secrets->deleteKey("db_key"));
  database = makeProvider();
  runTask(initializer()->initialize());
  const auto second = *runTask(localSettings->tryGetString("db_debug_string"));
  // The second entry says true, because the first recovery had set the flag. Both entries with
  // their spaces take 105 characters, which leaves 407 of the old text.
  EXPECT_EQ(second.rfind("AppVersion: 1.0.0-7, DB access failed before: true; AppVersion: 1.0.0-7, DB access failed before: false; ", 0), 0u);
  EXPECT_EQ(second.size(), 512u);
}

TEST_F(DatabaseOpeningTest, AFileLockedByAnotherConnectionIsWaitedForNotDeleted) {
  runTask(initializer()->initialize());
  sql<void>([](SqlDatabase& db) { db.execute("INSERT INTO cloud_job DEFAULT VALUES"); });
  database->close();
  const auto key = *runTask(secrets->tryGetString("db_key"));

  {
    LockHolder other(databaseFile(), key);
    database = makeProvider();
    runTask(initializer()->initialize());
  }
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) { return db.query("SELECT count(*) AS n FROM cloud_job").front().integer("n"); }), 1);
  // The setting was never written, so the start waited and did not treat the lock as damage.
  // Together with the job still being there, this shows that the file was not replaced.
  EXPECT_EQ(runTask(localSettings->tryGetBool("db_access_failed_before")), std::nullopt);
}

TEST_F(DatabaseOpeningTest, JobStatusWritesOutlastALockHeldPastTheBusyTimeout) {
  runTask(initializer()->initialize());
  const auto [sentId, failedId] = sql<std::pair<std::int64_t, std::int64_t>>([](SqlDatabase& db) {
    db.execute("INSERT INTO cloud_job DEFAULT VALUES");
    const auto first = db.lastInsertRowId();
    db.execute("INSERT INTO cloud_job DEFAULT VALUES");
    return std::pair{first, db.lastInsertRowId()};
  });
  database->close();
  const auto key = *runTask(secrets->tryGetString("db_key"));
  // The new provider is not initialized here, so the writer's first call has to get the database
  // open while the lock is held.
  data_access::CloudJobOutcomeWriterImpl writer(database = makeProvider());
  {
    LockHolder other(databaseFile(), key);
    EXPECT_TRUE(runTask(writer.markSent(sentId)));
  }
  {
    LockHolder other(databaseFile(), key);
    EXPECT_TRUE(runTask(writer.recordFailure(failedId, CloudJobStatus::httpError, 503)));
  }
  const auto rows = sql<std::vector<std::string>>([](SqlDatabase& db) {
    std::vector<std::string> out;
    for (const auto& row : db.query("SELECT status, retry_count FROM cloud_job ORDER BY id"))
      out.push_back(row.text("status") + " " + std::to_string(row.integer("retry_count")));
    return out;
  });
  // The failed job counts one retry, so tries that ended at the lock left no count of their own.
  EXPECT_EQ(rows, (std::vector<std::string>{"sent 0", "httpError 1"}));
}

TEST_F(DatabaseOpeningTest, WithRetryRetriesThenGivesTheLastError) {
  runTask(initializer()->initialize());
  auto db = database->instance();
  int calls = 0;
  // No number of tries is given, so this also fixes the default: calls 1 and 2 throw, and call 3
  // returns 42.
  const auto value = runTask(db->withRetry<int>([&calls](SqlDatabase&) {
    if (++calls < 3) throw std::runtime_error("try " + std::to_string(calls));
    return 42;
  }));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(calls, 3);

  calls = 0;
  try {
    runTask(db->withRetry<int>([&calls](SqlDatabase&) -> int { throw std::runtime_error("try " + std::to_string(++calls)); }));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "try 3");
  }
  // The work itself would succeed, so the error can only come from asking for zero tries.
  EXPECT_THROW(runTask(db->withRetry<int>([](SqlDatabase&) { return 1; }, 0)), std::logic_error);
}

TEST_F(DatabaseOpeningTest, ATransactionThatFailsLeavesNothing) {
  runTask(initializer()->initialize());
  auto db = database->instance();
  // The first insert is valid and the second fails, so the count of 0 below shows that the first
  // was undone with it. A single try is allowed, since a repeat would fail in the same way.
  EXPECT_THROW(runTask(db->withRetry<void>(
                   [](SqlDatabase& sqlDb) {
                     sqlDb.execute("INSERT INTO cloud_job DEFAULT VALUES");
                     sqlDb.execute("INSERT INTO report_job (id) VALUES (1)");  // required columns missing
                   },
                   1, true)),
               data_access::SqliteException);
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& d) { return d.query("SELECT count(*) AS n FROM cloud_job").front().integer("n"); }), 0);
}

TEST(SqlDateTimeTest, StoredFormsReadBack) {
  using namespace std::chrono;
  const auto t = sys_days(year(2024) / 3 / 1) + hours(12);
  struct Case {
    std::string text;
    system_clock::time_point expected;
  } cases[] = {
      {"2024-03-01T12:00:00.000Z", t},
      {"2024-03-01T12:00:00.000", t},
      {"2024-03-01T13:00:00.000 +01:00", t},
      {"2024-03-01T11:30:00.000-00:30", t},
      {"2024-03-01T12:00:00.000250Z", t + microseconds(250)},
  };
  // An offset is taken off to get UTC: 13:00 at +01:00 and 11:30 at -00:30 are both 12:00. A text
  // without a zone is read as UTC.
  for (const auto& c : cases) EXPECT_EQ(data_access::fromSqlDateTime(c.text), c.expected) << c.text;
  EXPECT_EQ(data_access::toSqlDateTime(t), "2024-03-01T12:00:00.000Z");
  // Six decimals are written only when the time has a part below a millisecond: 250 microseconds
  // give ".000250", while 7 milliseconds stay at ".007".
  EXPECT_EQ(data_access::toSqlDateTime(t + microseconds(250)), "2024-03-01T12:00:00.000250Z");
  EXPECT_EQ(data_access::toSqlDateTime(t + milliseconds(7)), "2024-03-01T12:00:00.007Z");
  // Local times keep their offset and read back as the same moment; an offset with seconds has no form.
  const struct {
    seconds offset;
    const char* stored;
  } local[] = {{hours(1), "2024-03-01T13:00:00.000 +01:00"},
               {-minutes(210), "2024-03-01T08:30:00.000 -03:30"},
               {seconds(0), "2024-03-01T12:00:00.000 +00:00"},
               {hours(14), "2024-03-02T02:00:00.000 +14:00"}};
  // The stored clock time is the moment plus the offset, and the date moves with it: 12:00 less
  // 210 minutes is 08:30, and 14 hours more is 02:00 on the next day.
  for (const auto& c : local) {
    EXPECT_EQ(data_access::toSqlDateTime(t, c.offset), c.stored);
    EXPECT_EQ(data_access::fromSqlDateTime(c.stored), t) << c.stored;
  }
  try {
    data_access::toSqlDateTime(t, hours(1) + seconds(30));
    ADD_FAILURE() << "an offset with seconds was stored";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Cannot be mapped to SQL: Invalid UTC offset +01:00:30");
  }
  // These are an empty text, one that is no date, a month 13, and a good time with an unknown zone
  // letter. Each has to throw and not come back as some default time.
  for (const char* bad : {"", "yesterday", "2024-13-01T00:00:00Z", "2024-03-01T12:00:00.000Q"})
    EXPECT_THROW(data_access::fromSqlDateTime(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace halvex::test
