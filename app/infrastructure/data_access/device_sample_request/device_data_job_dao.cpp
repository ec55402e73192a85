/*
 * Stores, loads and cleans up queued device jobs of two kinds through one DAO template. A job is a
 * cloud_job row with the shared state plus a row in the kind's own table, and Kind supplies the
 * table, key, columns and row conversion that differ. Reads join both rows under the prefixes c_
 * and k_, and a row that fails to convert is reported by id instead of failing the whole load.
 * Database work runs inside lambdas handed to the database instance, while logging follows once
 * their result is back.
 */
#include "infrastructure/data_access/device_sample_request/device_data_job_dao.h"

#include "infrastructure/data_access/cloud_job/job_cleanup.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::data_access {

nlohmann::json jsonObjectFromText(const std::string& text) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // either, so bad syntax and a wrong type end in the same throw.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) throw std::invalid_argument("Stored text is not a JSON object");
  return value;
}

// An empty array passes; a single element that is not an object rejects the whole list.
nlohmann::json jsonObjectListFromText(const std::string& text) {
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_array()) throw std::invalid_argument("Stored text is not a JSON array");
  for (const auto& element : value)
    if (!element.is_object()) throw std::invalid_argument("Stored text is not a JSON array of objects");
  return value;
}

namespace {

// What differs between the two kinds: the table, its key, and how a row is written and read.
template <typename Row>
struct Kind;

template <>
struct Kind<DeviceSampleRequestRow> {
  // These names are joined into SQL text, so they must stay plain constants.
  static constexpr const char* table = "device_sample_request";
  static constexpr const char* key = "cloud_job_id";
  static constexpr const char* loggerName = "DeviceSampleRequestDao";
  static constexpr const char* jobsName = "Device Sample jobs";

  static void insert(SqlDatabase& db, std::int64_t id, const DeviceSampleRequestRow& row,
                     const std::optional<std::string>& userId) {
    if (!row.requestPayload.is_object() || !row.deviceInfo.is_object())
      throw std::invalid_argument("Device data must be JSON objects");
    // Puts the list through the same check that reading uses and drops the result, so a list that
    // could not be read back is refused before anything is inserted here.
    jsonObjectListFromText(row.dataSampleProperties.dump());
    db.execute(
        "INSERT INTO device_sample_request (data_profile, request_payload, device_info, data_sample_properties, "
        "timestamp, cloud_job_id, user_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {row.dataProfile ? SqlValue(*row.dataProfile) : SqlValue{}, row.requestPayload.dump(), row.deviceInfo.dump(),
         row.dataSampleProperties.dump(), toSqlDateTime(row.timestamp), id,
         userId ? SqlValue(*userId) : SqlValue{}});
  }
  static DeviceSampleRequestRow read(const SqlRow& r) {
    // Any column that does not parse throws, and readViews then counts the whole row as
    // unreadable.
    return {r.optionalText("k_data_profile"), jsonObjectFromText(r.text("k_request_payload")),
            jsonObjectFromText(r.text("k_device_info")), jsonObjectListFromText(r.text("k_data_sample_properties")),
            fromSqlDateTime(r.text("k_timestamp"))};
  }
  // The aliases must match the names that read asks for; the k_ prefix keeps them apart from the
  // c_ columns of the joined job.
  static constexpr const char* columns =
      "k.data_profile AS k_data_profile, k.request_payload AS k_request_payload, k.device_info AS k_device_info, "
      "k.data_sample_properties AS k_data_sample_properties, k.timestamp AS k_timestamp";
};

template <>
struct Kind<DeviceNetworkJobRow> {
  static constexpr const char* table = "device_network_job";
  // Here the row's own id is the cloud job's id, where the sample table has a separate
  // cloud_job_id column.
  static constexpr const char* key = "id";
  static constexpr const char* loggerName = "DeviceNetworkJobDao";
  static constexpr const char* jobsName = "Device Network jobs";

  static void insert(SqlDatabase& db, std::int64_t id, const DeviceNetworkJobRow& row,
                     const std::optional<std::string>& userId) {
    if (!row.deviceInfo.is_object() || !row.deviceNetwork.is_object())
      throw std::invalid_argument("Device networks must be JSON objects");
    db.execute(
        "INSERT INTO device_network_job (id, user_id, device_info_json_string, device_network_json_string) "
        "VALUES (?, ?, ?, ?)",
        {id, userId ? SqlValue(*userId) : SqlValue{}, row.deviceInfo.dump(), row.deviceNetwork.dump()});
  }
  static DeviceNetworkJobRow read(const SqlRow& r) {
    return {jsonObjectFromText(r.text("k_device_info_json_string")),
            jsonObjectFromText(r.text("k_device_network_json_string"))};
  }
  static constexpr const char* columns =
      "k.device_info_json_string AS k_device_info_json_string, "
      "k.device_network_json_string AS k_device_network_json_string";
};

template <typename Row>
std::string viewSelect() {
  using K = Kind<Row>;
  // Ends after the join condition, so a caller can append a WHERE clause or run it as it is. The
  // inner join leaves out kind rows that have no cloud_job row.
  return std::string("SELECT c.id AS c_id, c.retry_count AS c_retry_count, c.created_on AS c_created_on, "
                     "c.status AS c_status, c.http_error_code AS c_http_error_code, ") +
         K::columns + " FROM " + K::table + " k INNER JOIN cloud_job c ON c.id = k." + K::key;
}

// Reads the views, dropping (and naming) the rows that cannot be read back.
template <typename Row>
std::vector<JobView<Row>> readViews(const std::vector<SqlRow>& rows, std::vector<std::int64_t>& unreadable) {
  std::vector<JobView<Row>> views;
  for (const auto& r : rows) {
    try {
      views.push_back({CloudJobDao::fromRow(r, "c_"), Kind<Row>::read(r)});
    } catch (const std::exception&) {
      // The id is read outside the try block: a row without a usable c_id still fails the whole
      // read.
      unreadable.push_back(r.integer("c_id"));
    }
  }
  return views;
}

}  // namespace

template <typename Row>
DeviceDataJobDao<Row>::DeviceDataJobDao(std::shared_ptr<AppDatabaseProvider> database, logging::LoggerPtr logger)
    : database_(std::move(database)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName(Kind<Row>::loggerName)) {}

template <typename Row>
QCoro::Task<CloudJob> DeviceDataJobDao<Row>::store(Row row, std::optional<UserRow> user) {
  // Checked first, so a bad address fails before the database is touched.
  if (user) UserDao::checkEmail(user->email);
  // Taken once outside the work, so every try stores the same creation time however long the waits
  // between them are.
  const auto now = clockNow();
  auto database = database_->instance();
  auto task = database->withRetry<CloudJob>(
      [row, user, now](SqlDatabase& db) {
        // The job row comes first because the kind row needs its id, and the user is ensured
        // before the kind row refers to it. Without a user, user_id is stored as NULL.
        auto job = CloudJobDao::insertNew(db, now);
        if (user) UserDao::ensureUser(db, *user);
        Kind<Row>::insert(db, *job.id, row, user ? std::optional<std::string>(user->id) : std::nullopt);
        return job;
      },
      3, true);
  auto result = co_await std::move(task);
  co_return result;
}

template <typename Row>
QCoro::Task<LoadedJobViews<Row>> DeviceDataJobDao<Row>::loadUnsentNamingUnreadable(std::optional<std::string> userId) {
  auto database = database_->instance();
  auto task = database->run<LoadedJobViews<Row>>([userId](SqlDatabase& db) {
    // With a user id, that user's jobs and those without an owner are loaded; without one, only
    // the ownerless. IS NOT also treats a NULL status as unsent, where <> would drop the row.
    const std::string where = userId ? " WHERE (k.user_id = ? OR k.user_id IS NULL) AND c.status IS NOT 'sent'"
                                     : " WHERE k.user_id IS NULL AND c.status IS NOT 'sent'";
    std::vector<SqlValue> parameters;
    if (userId) parameters.emplace_back(*userId);
    LoadedJobViews<Row> loaded;
    loaded.views = readViews<Row>(db.query(viewSelect<Row>() + where, parameters), loaded.unreadable);
    return loaded;
  });
  auto loaded = co_await std::move(task);
  for (auto id : loaded.unreadable)
    logger_->warning("Dropped unreadable queued job {Id}", {std::to_string(id)});
  co_return loaded;
}

template <typename Row>
QCoro::Task<std::vector<JobView<Row>>> DeviceDataJobDao<Row>::loadUnsent(std::optional<std::string> userId) {
  auto task = loadUnsentNamingUnreadable(std::move(userId));
  auto loaded = co_await std::move(task);
  co_return std::move(loaded.views);
}

template <typename Row>
QCoro::Task<std::vector<DeletedJobView<Row>>> DeviceDataJobDao<Row>::cleanup(std::vector<JobCleanupRule> rules) {
  // One point in time serves all age rules of this cleanup.
  const auto now = clockNow();
  auto database = database_->instance();
  auto task = database->run<KindCleanupOutcome<JobView<Row>>>([rules, now](SqlDatabase& db) {
    return cleanupKind<JobView<Row>>(db, Kind<Row>::table, Kind<Row>::key, rules, now, [&db](auto& unreadable) {
      // Reads the jobs of all users with no filter, before anything is deleted, since the views of
      // deleted jobs could not be read afterwards.
      return readViews<Row>(db.query(viewSelect<Row>()), unreadable);
    });
  });
  const auto outcome = co_await std::move(task);
  // An unreadable job can still be deleted and counted, but it has no view and so is missing from
  // the returned list.
  for (auto id : outcome.unreadable)
    logger_->warning("Unreadable queued job {Id} left to the cleanup rules", {std::to_string(id)});
  // The count includes sent jobs, so it can be higher than the number of views returned.
  logger_->debug("Cleaned up {Count} " + std::string(Kind<Row>::jobsName), {std::to_string(outcome.byRules)});
  if (outcome.forSize > 0)
    logger_->debug("Cleaned up {Count} stale " + std::string(Kind<Row>::jobsName), {std::to_string(outcome.forSize)});
  co_return outcome.deleted;
}

// The member bodies are visible only in this file, so each row type must be instantiated here. A
// new kind needs its own Kind specialization and a line here, or its users fail to link.
template class DeviceDataJobDao<DeviceSampleRequestRow>;
template class DeviceDataJobDao<DeviceNetworkJobRow>;

}  // namespace halvex::data_access
