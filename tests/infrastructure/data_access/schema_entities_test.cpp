/*
 * Checks that the record layer and the SQLite file agree on table layout, stored values and
 * refused input. The fixture creates the schema before each of its tests, and a test reaches the
 * database through sql<T>(), whose lambda receives the SqlDatabase and returns what the test then
 * compares. Rows travel from a companion through insertInto into a table, and come back through a
 * query and the table's map as a record. The JSON converter test at the end uses neither fixture
 * nor database.
 */
#include <chrono>

#include "database_fixture.h"
#include "infrastructure/data_access/schema/schema_entities.h"
#include "infrastructure/data_access/sql_database.h"

namespace halvex::test {
namespace {

using namespace data_access;
using namespace std::chrono;

class SchemaEntitiesTest : public DatabaseFixture {
protected:
  void SetUp() override { runTask(initializer()->initialize()); }
};

// The tables the record layer describes are the tables the file holds: names in creation order,
// columns in order with their nullability and keys.
TEST_F(SchemaEntitiesTest, TheTablesDescribeTheCreatedSchema) {
  const auto& tables = AppDatabase::allSchemaEntities();
  std::vector<std::string> names;
  for (const auto* table : tables) names.push_back(table->sqlName);
  EXPECT_EQ(names, (std::vector<std::string>{"cloud_job", "user", "device_sample_request", "device_network_job",
                                             "log_search_job", "report_job", "device_info", "data_profile"}));
  const auto created = sql<std::vector<std::string>>([](SqlDatabase& db) {
    std::vector<std::string> out;
    // Tables named sqlite_ belong to SQLite itself and have no description, so they are filtered
    // out. Ordering by rowid gives creation order, which the list of names above has to match.
    for (const auto& row : db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"))
      out.push_back(row.text("name"));
    return out;
  });
  EXPECT_EQ(created, names);
  for (const auto* table : tables) {
    SCOPED_TRACE(table->sqlName);
    const auto columns = sql<std::vector<SqlRow>>(
        [name = table->sqlName](SqlDatabase& db) { return db.query("PRAGMA table_info(\"" + name + "\")"); });
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists and would otherwise read past the shorter one.
    ASSERT_EQ(columns.size(), table->columns.size());
    std::vector<std::string> key;
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i].text("name"), table->columns[i].sqlName);
      // notnull is 0 for a column that may hold NULL. SQLite reports only what was declared, so a
      // key column declared without NOT NULL also gives 0 and has to be described as nullable.
      EXPECT_EQ(columns[i].integer("notnull") == 0, table->columns[i].nullable) << table->columns[i].sqlName;
      // pk is 0 outside the key, otherwise the column's place in it, counted from 1. The names are
      // gathered in column order, so primaryKey has to list them in that order too.
      if (columns[i].integer("pk") > 0) key.push_back(columns[i].text("name"));
    }
    EXPECT_EQ(key, table->primaryKey);
  }
}

// A job and a device-data row written through their companions read back as the same records,
// also through a join's prefix; the records print and map to JSON by their field names.
TEST_F(SchemaEntitiesTest, RowsWrittenByCompanionsReadBackAsRecords) {
  // The 5 milliseconds are there so that a loss of precision on the way to the database and back
  // shows up in the comparison.
  const SqlTimePoint when = sys_days(year(2024) / 3 / 1) + hours(12) + milliseconds(5);
  const JsonObjectColumn payload{{{"sendtime", 1}, {"samples", nlohmann::json::array()}}};
  const JsonObjectColumn info{{{"serialNumber", "12233-45678-090-012"}}};
  const JsonListColumn properties{{{{"cloudId", "a.b"}}, {{"cloudId", "c.d"}}}};
  const auto read = sql<std::pair<CloudJobTableData, DeviceSampleRequestTableData>>([&](SqlDatabase& db) {
    // Nothing is set here, so the pending status and the retry count of 0 expected below come from
    // defaults. The returned id links the sample to this job for the join.
    const auto id = CloudJobTableCompanion::insert().insertInto(db);
    auto sample = DeviceSampleRequestTableCompanion::insert(payload, info, properties, when);
    sample.set("cloud_job_id", id);
    sample.insertInto(db);
    // The c_ aliases keep the job's columns apart from those of s.*. With the prefix, map reads
    // c_retry_count where it would otherwise read retry_count. The result is a list of rows, and
    // at(0) throws if the join found none.
    const auto row = db.query(
        "SELECT c.id AS c_id, c.retry_count AS c_retry_count, c.created_on AS c_created_on, c.status AS c_status, "
        "c.http_error_code AS c_http_error_code, s.* FROM cloud_job c JOIN device_sample_request s ON s.cloud_job_id = c.id");
    return std::make_pair(CloudJobTable(cloudJobTableInfo()).map(row.at(0), "c_"),
                          DeviceSampleRequestTable(deviceSampleRequestTableInfo()).map(row.at(0)));
  });
  const auto& [job, sample] = read;
  EXPECT_EQ(job.status, CloudJobStatus::pending);
  EXPECT_EQ(job.retryCount, 0);
  EXPECT_FALSE(job.httpErrorCode.has_value());
  // The job id is taken from the record just read, so the test does not depend on a particular
  // number. The two empty fields are the ones the companion was never given.
  EXPECT_EQ(sample, (DeviceSampleRequestTableData{std::nullopt, payload, info, properties, when, job.id, std::nullopt}));

  // This record is never stored, so its id can be fixed. The same time appears as ISO text when
  // printed and as 1709294400005, milliseconds since 1970, in JSON; the status loses its type name
  // in JSON.
  const CloudJobTableData printed{7, 2, when, CloudJobStatus::httpError, 503};
  EXPECT_EQ(recordText(printed, cloudJobTableInfo()),
            "CloudJobTableData(id: 7, retryCount: 2, createdOn: 2024-03-01T12:00:00.005Z, status: CloudJobStatus.httpError, "
            "httpErrorCode: 503)");
  EXPECT_EQ(recordJson(printed, cloudJobTableInfo()),
            (nlohmann::json{{"id", 7}, {"retryCount", 2}, {"createdOn", 1709294400005}, {"status", "httpError"}, {"httpErrorCode", 503}}));
}

// Before an insert the companion is checked: a required column missing, a NULL in a NOT NULL column
// or an address over 320 characters is refused and nothing is written. An update writes only what
// it sets.
TEST_F(SchemaEntitiesTest, CompanionsAreCheckedBeforeAnInsertAndUpdatesWriteOnlyWhatTheySet) {
  const std::string tooLong = std::string(311, 'a') + "@x.example";  // 321 characters
  struct Case {
    const char* name;
    std::function<void(SqlDatabase&)> insert;
    const char* error;
  } cases[] = {
      {"missing", [](SqlDatabase& db) { UserTableCompanion().set("id", std::string("u")).insertInto(db); }, "user.email: missing"},
      {"null", [](SqlDatabase& db) { UserTableCompanion::insert("u", "a@b.example").set("email", SqlValue{}).insertInto(db); },
       "user.email: must not be null"},
      {"too long", [&](SqlDatabase& db) { UserTableCompanion::insert("u", tooLong).insertInto(db); },
       "Must at most be 320 characters long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The exception is caught inside the lambda so that its message becomes the result. A
    // companion that wrongly passes gives "inserted", which then shows in the failed comparison.
    const std::string error = sql<std::string>([&](SqlDatabase& db) {
      try {
        c.insert(db);
      } catch (const std::invalid_argument& e) {
        return std::string(e.what());
      }
      return std::string("inserted");
    });
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(sql<std::int64_t>([](SqlDatabase& db) { return db.query("SELECT count(*) AS n FROM user").front().integer("n"); }), 0);
  // 320 characters, counted as characters, not bytes.
  const std::string wide = std::string(300, 'a') + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9@x.example";
  // The ten accented letters take two bytes each in UTF-8, so this is 300 + 10 + 10 = 320
  // characters but 330 bytes. The check runs without a database.
  EXPECT_NO_THROW(UserTableCompanion::insert("u", wide).validateForInsert());

  const auto job = sql<CloudJobTableData>([](SqlDatabase& db) {
    const auto id = CloudJobTableCompanion::insert().insertInto(db);
    CloudJobTableCompanion update;
    update.set("status", toSqlValue(CloudJobStatus::sent));
    // Only values is handed to execute, so it has to carry the new status as well as the id for
    // the condition's placeholder.
    const auto [statement, values] = update.updateStatement("id = ?", {id});
    db.execute(statement, values);
    return CloudJobTable(cloudJobTableInfo()).map(db.query("SELECT * FROM cloud_job WHERE id = ?", {id}).front());
  });
  EXPECT_EQ(job.status, CloudJobStatus::sent);
  EXPECT_EQ(job.retryCount, 0) << "left as it was";
  CloudJobTableCompanion shown;
  // Values are set by column name, retry_count, but printed by field name, retryCount. Fields not
  // set still appear, as absent.
  shown.set("retry_count", std::int64_t{1});
  EXPECT_EQ(shown.toString(),
            "CloudJobTableCompanion(id: Value.absent(), retryCount: Value(1), createdOn: Value.absent(), status: "
            "Value.absent(), httpErrorCode: Value.absent())");
}

// The JSON columns take only their own shape, both ways; a NOT NULL column read as NULL fails.
TEST(PayloadConverters, TakeOnlyTheirShape) {
  EXPECT_EQ(PayloadJsonConverter::fromSql(R"({"a":[1,2]})"), (nlohmann::json{{"a", {1, 2}}}));
  EXPECT_EQ(PayloadListJsonConverter::fromSql(R"([{"a":1},{}])").size(), 2u);
  // Some of these are broken JSON and others are valid JSON that is no object, yet both must give
  // std::invalid_argument. The JSON library's own parse error is a different type, so it must not
  // come through as it is.
  for (const char* bad : {"[1]", "\"text\"", "{", "", "null"}) EXPECT_THROW(PayloadJsonConverter::fromSql(bad), std::invalid_argument) << bad;
  // Each element is checked as well as the outer list: "[{}, 2]" fails on its second entry.
  for (const char* bad : {"{}", "[1]", "[{}, 2]", "[", "null"})
    EXPECT_THROW(PayloadListJsonConverter::fromSql(bad), std::invalid_argument) << bad;
  EXPECT_THROW(PayloadJsonConverter::toSql(nlohmann::json::array()), std::invalid_argument);
  EXPECT_THROW(PayloadListJsonConverter::toSql({nlohmann::json(3)}), std::invalid_argument);

  SqlRow row;
  row.add("id", std::int64_t{1});
  row.add("event_json_string", SqlValue{});
  EXPECT_ANY_THROW(LogSearchJobTable(logSearchJobTableInfo()).map(row));
}

}  // namespace
}  // namespace halvex::test
