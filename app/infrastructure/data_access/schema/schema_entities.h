#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/cloud_job/cloud_job.h"
#include "infrastructure/data_access/sql_database.h"
#include "infrastructure/data_access/sql_date_time.h"

namespace halvex::data_access {

// The JSON columns of the device-data queues: a JSON object, or a list of JSON objects, stored as
// JSON text. Reading text of another shape fails with std::invalid_argument.
struct PayloadJsonConverter {
  static std::string toSql(const nlohmann::json& object);
  static nlohmann::json fromSql(const std::string& text);
};
struct PayloadListJsonConverter {
  static std::string toSql(const std::vector<nlohmann::json>& objects);
  static std::vector<nlohmann::json> fromSql(const std::string& text);
};

// A JSON-object column and a JSON-list column, told apart from plain JSON by their type.
struct JsonObjectColumn {
  nlohmann::json value = nlohmann::json::object();
  bool operator==(const JsonObjectColumn&) const = default;
};
struct JsonListColumn {
  std::vector<nlohmann::json> value;
  bool operator==(const JsonListColumn&) const = default;
};

// One column of a table: its SQL name, the row record's field name, and what an insert must carry.
struct ColumnInfo {
  std::string sqlName;
  std::string field;
  bool nullable = false;
  bool required = false;                 // an insert must carry it
  std::optional<size_t> maxCharacters;  // a checked length (user.email)
};

struct TableInfo {
  std::string sqlName;
  std::vector<ColumnInfo> columns;  // in the order they are created
  std::vector<std::string> primaryKey;
  const ColumnInfo* column(const std::string& sqlName) const;
};

// --- row records: one field per column, compared by all of them; `toString` gives
// "<Record>(field: value, ...)", `toJson` a map by field name (date-times as milliseconds since the
// epoch, the status by its name).

struct CloudJobTableData {
  std::int64_t id = 0;
  std::int64_t retryCount = 0;
  SqlTimePoint createdOn{};
  CloudJobStatus status = CloudJobStatus::pending;
  std::optional<std::int64_t> httpErrorCode;
  bool operator==(const CloudJobTableData&) const = default;
  static constexpr const char* kName = "CloudJobTableData";
  auto fields() const { return std::tie(id, retryCount, createdOn, status, httpErrorCode); }
  auto fields() { return std::tie(id, retryCount, createdOn, status, httpErrorCode); }
};

struct UserTableData {
  std::string id;
  std::string email;
  bool operator==(const UserTableData&) const = default;
  static constexpr const char* kName = "UserTableData";
  auto fields() const { return std::tie(id, email); }
  auto fields() { return std::tie(id, email); }
};

struct DeviceSampleRequestTableData {
  std::optional<std::string> dataProfile;
  JsonObjectColumn requestPayload;
  JsonObjectColumn deviceInfo;
  JsonListColumn dataSampleProperties;
  SqlTimePoint timestamp{};
  std::int64_t cloudJobId = 0;
  std::optional<std::string> userId;
  bool operator==(const DeviceSampleRequestTableData&) const = default;
  static constexpr const char* kName = "DeviceSampleRequestTableData";
  auto fields() const { return std::tie(dataProfile, requestPayload, deviceInfo, dataSampleProperties, timestamp, cloudJobId, userId); }
  auto fields() { return std::tie(dataProfile, requestPayload, deviceInfo, dataSampleProperties, timestamp, cloudJobId, userId); }
};

struct DeviceNetworkJobTableData {
  std::int64_t id = 0;
  std::optional<std::string> userId;
  JsonObjectColumn deviceInfoJsonString;
  JsonObjectColumn deviceNetworkJsonString;
  bool operator==(const DeviceNetworkJobTableData&) const = default;
  static constexpr const char* kName = "DeviceNetworkJobTableData";
  auto fields() const { return std::tie(id, userId, deviceInfoJsonString, deviceNetworkJsonString); }
  auto fields() { return std::tie(id, userId, deviceInfoJsonString, deviceNetworkJsonString); }
};

struct LogSearchJobTableData {
  std::int64_t id = 0;
  std::string eventJsonString;
  bool operator==(const LogSearchJobTableData&) const = default;
  static constexpr const char* kName = "LogSearchJobTableData";
  auto fields() const { return std::tie(id, eventJsonString); }
  auto fields() { return std::tie(id, eventJsonString); }
};

struct ReportJobTableData {
  std::int64_t id = 0;
  std::string templateId;
  std::string language;
  std::string timezone;
  std::string data;
  std::string userId;
  std::string midSensorBrokeredSlaveSerialNumber;
  std::string correlationId;
  bool operator==(const ReportJobTableData&) const = default;
  static constexpr const char* kName = "ReportJobTableData";
  auto fields() const {
    return std::tie(id, templateId, language, timezone, data, userId, midSensorBrokeredSlaveSerialNumber, correlationId);
  }
  auto fields() {
    return std::tie(id, templateId, language, timezone, data, userId, midSensorBrokeredSlaveSerialNumber, correlationId);
  }
};

struct DeviceInfoTableData {
  std::int64_t id = 0;
  std::string nfcId;
  std::string sic;
  std::string serialNumber;
  SqlTimePoint connectionTime{};
  std::string softwareModuleVersions;
  bool operator==(const DeviceInfoTableData&) const = default;
  static constexpr const char* kName = "DeviceInfoTableData";
  auto fields() const { return std::tie(id, nfcId, sic, serialNumber, connectionTime, softwareModuleVersions); }
  auto fields() { return std::tie(id, nfcId, sic, serialNumber, connectionTime, softwareModuleVersions); }
};

struct DataProfileTableData {
  std::int64_t id = 0;
  std::string dataProfileId;
  std::string version;
  bool operator==(const DataProfileTableData&) const = default;
  static constexpr const char* kName = "DataProfileTableData";
  auto fields() const { return std::tie(id, dataProfileId, version); }
  auto fields() { return std::tie(id, dataProfileId, version); }
};

// The SQL value of a field and back; the texts of `toString`; the JSON of `toJson`.
SqlValue toSqlValue(std::int64_t v);
SqlValue toSqlValue(const std::optional<std::int64_t>& v);
SqlValue toSqlValue(const std::string& v);
SqlValue toSqlValue(const std::optional<std::string>& v);
SqlValue toSqlValue(SqlTimePoint v);
SqlValue toSqlValue(CloudJobStatus v);
SqlValue toSqlValue(const JsonObjectColumn& v);
SqlValue toSqlValue(const JsonListColumn& v);

// Reads a column of a row into the field; a NOT NULL column that reads as NULL fails.
void readColumn(const SqlRow& row, const std::string& name, std::int64_t& out);
void readColumn(const SqlRow& row, const std::string& name, std::optional<std::int64_t>& out);
void readColumn(const SqlRow& row, const std::string& name, std::string& out);
void readColumn(const SqlRow& row, const std::string& name, std::optional<std::string>& out);
void readColumn(const SqlRow& row, const std::string& name, SqlTimePoint& out);
void readColumn(const SqlRow& row, const std::string& name, CloudJobStatus& out);
void readColumn(const SqlRow& row, const std::string& name, JsonObjectColumn& out);
void readColumn(const SqlRow& row, const std::string& name, JsonListColumn& out);

std::string fieldText(std::int64_t v);
std::string fieldText(const std::optional<std::int64_t>& v);
std::string fieldText(const std::string& v);
std::string fieldText(const std::optional<std::string>& v);
std::string fieldText(SqlTimePoint v);
std::string fieldText(CloudJobStatus v);
std::string fieldText(const JsonObjectColumn& v);
std::string fieldText(const JsonListColumn& v);

nlohmann::json fieldJson(std::int64_t v);
nlohmann::json fieldJson(const std::optional<std::int64_t>& v);
nlohmann::json fieldJson(const std::string& v);
nlohmann::json fieldJson(const std::optional<std::string>& v);
nlohmann::json fieldJson(SqlTimePoint v);
nlohmann::json fieldJson(CloudJobStatus v);
nlohmann::json fieldJson(const JsonObjectColumn& v);
nlohmann::json fieldJson(const JsonListColumn& v);

std::string sqlValueText(const SqlValue& v);

// A value a companion holds for a column: absent, or present (NULL included).
using CompanionValue = std::optional<SqlValue>;

// A table: its SQL name, columns and key, and the mapping of a result row to its row record.
template <typename Data>
class Table {
public:
  using Record = Data;
  explicit Table(const TableInfo& info) : info_(info) {}
  const TableInfo& info() const { return info_; }
  const std::string& sqlName() const { return info_.sqlName; }
  // Every column read by its name, after `prefix` when given (the alias of a join: "c_", "c.").
  Data map(const SqlRow& row, const std::string& prefix = "") const {
    Data data;
    size_t i = 0;
    std::apply([&](auto&... field) { (readColumn(row, prefix + info_.columns.at(i++).sqlName, field), ...); }, data.fields());
    return data;
  }

private:
  const TableInfo& info_;
};

// The columns an insert or update writes: only the present ones. Checked before an insert: every
// required column present, every present value fitting its column.
template <typename Data>
class Companion {
public:
  explicit Companion(const TableInfo& info) : info_(&info), values_(info.columns.size()) {}
  Companion& set(const std::string& sqlName, SqlValue value) {
    values_.at(indexOf(sqlName)) = std::move(value);
    return *this;
  }
  const CompanionValue& value(const std::string& sqlName) const { return values_.at(indexOf(sqlName)); }
  // std::invalid_argument naming what is wrong; nothing is written then.
  void validateForInsert() const;
  // INSERT of the present columns, with their values.
  std::pair<std::string, std::vector<SqlValue>> insertStatement() const;
  // UPDATE of the present columns of the rows the condition selects.
  std::pair<std::string, std::vector<SqlValue>> updateStatement(const std::string& condition,
                                                                 std::vector<SqlValue> conditionValues) const;
  // Checks, inserts and answers the new row id.
  std::int64_t insertInto(SqlDatabase& db) const {
    validateForInsert();
    const auto [sql, values] = insertStatement();
    db.execute(sql, values);
    return db.lastInsertRowId();
  }
  // "<Record>Companion(field: Value(x), field: Value.absent(), ...)"
  std::string toString() const;

private:
  size_t indexOf(const std::string& sqlName) const;
  const TableInfo* info_;
  std::vector<CompanionValue> values_;
};

// Shared by every companion: the check, statements and text over the columns and values.
void validateCompanion(const TableInfo& info, const std::vector<CompanionValue>& values);
std::pair<std::string, std::vector<SqlValue>> companionInsert(const TableInfo& info, const std::vector<CompanionValue>& values);
std::pair<std::string, std::vector<SqlValue>> companionUpdate(const TableInfo& info, const std::vector<CompanionValue>& values,
                                                              const std::string& condition, std::vector<SqlValue> conditionValues);
std::string companionText(const std::string& recordName, const TableInfo& info, const std::vector<CompanionValue>& values);
size_t columnIndex(const TableInfo& info, const std::string& sqlName);

template <typename Data>
void Companion<Data>::validateForInsert() const { validateCompanion(*info_, values_); }
template <typename Data>
std::pair<std::string, std::vector<SqlValue>> Companion<Data>::insertStatement() const { return companionInsert(*info_, values_); }
template <typename Data>
std::pair<std::string, std::vector<SqlValue>> Companion<Data>::updateStatement(const std::string& condition,
                                                                               std::vector<SqlValue> conditionValues) const {
  return companionUpdate(*info_, values_, condition, std::move(conditionValues));
}
template <typename Data>
std::string Companion<Data>::toString() const { return companionText(Data::kName, *info_, values_); }
template <typename Data>
size_t Companion<Data>::indexOf(const std::string& sqlName) const { return columnIndex(*info_, sqlName); }

// The record's text and JSON forms.
template <typename Data>
std::string recordText(const Data& data, const TableInfo& info) {
  std::string text = std::string(Data::kName) + "(";
  size_t i = 0;
  std::apply([&](const auto&... field) { ((text += (i ? ", " : "") + info.columns.at(i).field + ": " + fieldText(field), ++i), ...); },
             data.fields());
  return text + ")";
}
template <typename Data>
nlohmann::json recordJson(const Data& data, const TableInfo& info) {
  nlohmann::json json = nlohmann::json::object();
  size_t i = 0;
  std::apply([&](const auto&... field) { ((json[info.columns.at(i++).field] = fieldJson(field)), ...); }, data.fields());
  return json;
}

// The tables, each with its own SQL name, columns and key.
const TableInfo& cloudJobTableInfo();
const TableInfo& userTableInfo();
const TableInfo& deviceSampleRequestTableInfo();
const TableInfo& deviceNetworkJobTableInfo();
const TableInfo& logSearchJobTableInfo();
const TableInfo& reportJobTableInfo();
const TableInfo& deviceInfoTableInfo();
const TableInfo& dataProfileTableInfo();
// How often the upload of a job was refused for the user's authorisation; no row before the first.

using CloudJobTable = Table<CloudJobTableData>;
using UserTable = Table<UserTableData>;
using DeviceSampleRequestTable = Table<DeviceSampleRequestTableData>;
using DeviceNetworkJobTable = Table<DeviceNetworkJobTableData>;
using LogSearchJobTable = Table<LogSearchJobTableData>;
using ReportJobTable = Table<ReportJobTableData>;
using DeviceInfoTable = Table<DeviceInfoTableData>;
using DataProfileTable = Table<DataProfileTableData>;

// Companions with the insert form of each table: the required columns as arguments.
struct CloudJobTableCompanion : Companion<CloudJobTableData> {
  CloudJobTableCompanion() : Companion(cloudJobTableInfo()) {}
  static CloudJobTableCompanion insert() { return {}; }
};
struct UserTableCompanion : Companion<UserTableData> {
  UserTableCompanion() : Companion(userTableInfo()) {}
  static UserTableCompanion insert(std::string id, std::string email);
};
struct DeviceSampleRequestTableCompanion : Companion<DeviceSampleRequestTableData> {
  DeviceSampleRequestTableCompanion() : Companion(deviceSampleRequestTableInfo()) {}
  static DeviceSampleRequestTableCompanion insert(const JsonObjectColumn& requestPayload, const JsonObjectColumn& deviceInfo,
                                                  const JsonListColumn& dataSampleProperties, SqlTimePoint timestamp);
};
struct DeviceNetworkJobTableCompanion : Companion<DeviceNetworkJobTableData> {
  DeviceNetworkJobTableCompanion() : Companion(deviceNetworkJobTableInfo()) {}
  static DeviceNetworkJobTableCompanion insert(const JsonObjectColumn& deviceInfo, const JsonObjectColumn& deviceNetwork);
};
struct LogSearchJobTableCompanion : Companion<LogSearchJobTableData> {
  LogSearchJobTableCompanion() : Companion(logSearchJobTableInfo()) {}
  static LogSearchJobTableCompanion insert(std::string eventJsonString);
};
struct ReportJobTableCompanion : Companion<ReportJobTableData> {
  ReportJobTableCompanion() : Companion(reportJobTableInfo()) {}
  static ReportJobTableCompanion insert(const ReportJobTableData& required);
};
struct DeviceInfoTableCompanion : Companion<DeviceInfoTableData> {
  DeviceInfoTableCompanion() : Companion(deviceInfoTableInfo()) {}
  static DeviceInfoTableCompanion insert(const DeviceInfoTableData& required);
};
struct DataProfileTableCompanion : Companion<DataProfileTableData> {
  DataProfileTableCompanion() : Companion(dataProfileTableInfo()) {}
  static DataProfileTableCompanion insert(std::string dataProfileId, std::string version);
};

// Every table in the order of creation (parents before children).
const std::vector<const TableInfo*>& allSchemaEntities();

}  // namespace halvex::data_access
