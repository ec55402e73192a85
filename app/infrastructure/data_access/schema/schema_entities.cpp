/*
 * Describes the tables of the local database and turns field values into SQL values, log text and
 * JSON and back. Each table is a TableInfo built once on first use; row records and companions
 * pair with its columns by position. A write runs from a companion's insert form through
 * validateCompanion to companionInsert, which produces SQL with placeholders plus the values to
 * bind. A read goes through Table::map, which picks a readColumn overload by field type. Column
 * order in a TableInfo must therefore equal the order in the record's fields(); a swap between
 * columns of the same type would put values in the wrong fields without an error.
 */
#include "infrastructure/data_access/schema/schema_entities.h"

#include <chrono>
#include <stdexcept>

namespace halvex::data_access {

// --- JSON columns

std::string PayloadJsonConverter::toSql(const nlohmann::json& object) {
  // Checked on writing too, so a list or scalar fails here instead of becoming a row that fromSql
  // refuses later.
  if (!object.is_object()) throw std::invalid_argument("Not a JSON object");
  return object.dump();
}

nlohmann::json PayloadJsonConverter::fromSql(const std::string& text) {
  // With exceptions switched off, malformed text yields a discarded value instead of a
  // parse_error, so broken JSON and JSON of the wrong shape both reach the caller as
  // std::invalid_argument.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) throw std::invalid_argument("Not a JSON object");
  return parsed;
}

std::string PayloadListJsonConverter::toSql(const std::vector<nlohmann::json>& objects) {
  // Starts as an explicit array: a default json is null, so an empty list would be stored as
  // "null", which fromSql rejects. This way it is stored as "[]" and reads back as an empty list.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& object : objects) {
    if (!object.is_object()) throw std::invalid_argument("Not a list of JSON objects");
    list.push_back(object);
  }
  return list.dump();
}

// All or nothing: one element that is not an object, as in [{"a":1}, 2], fails the whole read and
// no partial list is returned.
std::vector<nlohmann::json> PayloadListJsonConverter::fromSql(const std::string& text) {
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) throw std::invalid_argument("Not a list of JSON objects");
  std::vector<nlohmann::json> objects;
  for (auto& element : parsed) {
    if (!element.is_object()) throw std::invalid_argument("Not a list of JSON objects");
    // Moving out of the elements is fine because parsed is a local that is not read again.
    objects.push_back(std::move(element));
  }
  return objects;
}

// --- fields

SqlValue toSqlValue(std::int64_t v) { return v; }
// An empty optional becomes a default-constructed SqlValue. Set on a companion, that is still a
// present value and gets written, unlike a column that was never set.
SqlValue toSqlValue(const std::optional<std::int64_t>& v) { return v ? SqlValue(*v) : SqlValue{}; }
SqlValue toSqlValue(const std::string& v) { return v; }
SqlValue toSqlValue(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue{}; }
SqlValue toSqlValue(SqlTimePoint v) { return toSqlDateTime(v); }
// The status is stored by name, not by number, so reordering the enum leaves stored rows readable,
// while changing a name does not.
SqlValue toSqlValue(CloudJobStatus v) { return std::string(cloudJobStatusName(v)); }
// Throws std::invalid_argument when the value is not a JSON object, so a companion's insert form
// can fail before any SQL is built.
SqlValue toSqlValue(const JsonObjectColumn& v) { return PayloadJsonConverter::toSql(v.value); }
SqlValue toSqlValue(const JsonListColumn& v) { return PayloadListJsonConverter::toSql(v.value); }

void readColumn(const SqlRow& row, const std::string& name, std::int64_t& out) { out = row.integer(name); }
void readColumn(const SqlRow& row, const std::string& name, std::optional<std::int64_t>& out) { out = row.optionalInteger(name); }
void readColumn(const SqlRow& row, const std::string& name, std::string& out) { out = row.text(name); }
void readColumn(const SqlRow& row, const std::string& name, std::optional<std::string>& out) { out = row.optionalText(name); }
// Date-times are stored as text: this is the counterpart of toSqlDateTime in toSqlValue, and the
// two formats have to stay in step.
void readColumn(const SqlRow& row, const std::string& name, SqlTimePoint& out) { out = fromSqlDateTime(row.text(name)); }
void readColumn(const SqlRow& row, const std::string& name, CloudJobStatus& out) { out = cloudJobStatusFromName(row.text(name)); }
// Throws std::invalid_argument on text that is not a JSON object, which ends the mapping of the
// whole row in Table::map.
void readColumn(const SqlRow& row, const std::string& name, JsonObjectColumn& out) {
  out.value = PayloadJsonConverter::fromSql(row.text(name));
}
void readColumn(const SqlRow& row, const std::string& name, JsonListColumn& out) {
  out.value = PayloadListJsonConverter::fromSql(row.text(name));
}

std::string fieldText(std::int64_t v) { return std::to_string(v); }
// Text for reading only: an empty optional and the string "null" look the same, so it cannot be
// turned back into a value. fieldJson keeps the two apart.
std::string fieldText(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "null"; }
std::string fieldText(const std::string& v) { return v; }
std::string fieldText(const std::optional<std::string>& v) { return v ? *v : "null"; }
std::string fieldText(SqlTimePoint v) { return toSqlDateTime(v); }
std::string fieldText(CloudJobStatus v) { return std::string("CloudJobStatus.") + cloudJobStatusName(v); }
// Dumps without the shape check of toSql, so a record holding a wrong value can still be printed.
std::string fieldText(const JsonObjectColumn& v) { return v.value.dump(); }
std::string fieldText(const JsonListColumn& v) { return nlohmann::json(v.value).dump(); }

namespace {
std::int64_t epochMilliseconds(SqlTimePoint v) {
  // duration_cast truncates toward zero, dropping anything finer than a millisecond.
  return std::chrono::duration_cast<std::chrono::milliseconds>(v.time_since_epoch()).count();
}
}  // namespace

nlohmann::json fieldJson(std::int64_t v) { return v; }
nlohmann::json fieldJson(const std::optional<std::int64_t>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }
nlohmann::json fieldJson(const std::string& v) { return v; }
nlohmann::json fieldJson(const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }
nlohmann::json fieldJson(SqlTimePoint v) { return epochMilliseconds(v); }
// The bare name, without the "CloudJobStatus." prefix that fieldText adds.
nlohmann::json fieldJson(CloudJobStatus v) { return cloudJobStatusName(v); }
nlohmann::json fieldJson(const JsonObjectColumn& v) { return v.value; }
nlohmann::json fieldJson(const JsonListColumn& v) { return v.value; }

// Text of a bound value for companionText. A double comes out with six decimals, 1.5 as
// "1.500000". What is neither null, integer nor double has to be text, because std::get throws
// std::bad_variant_access otherwise.
std::string sqlValueText(const SqlValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return "null";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return std::get<std::string>(v);
}

// --- tables

const ColumnInfo* TableInfo::column(const std::string& name) const {
  // Matches the SQL name, not the field name. The pointer refers into this TableInfo's own vector
  // and is valid only as long as that is; an unknown name gives nullptr, where columnIndex throws.
  for (const auto& c : columns)
    if (c.sqlName == name) return &c;
  return nullptr;
}

// Gives the position a companion uses for its value slot. Companion::set and value go through
// here, so a misspelled column name fails at run time instead of being ignored.
size_t columnIndex(const TableInfo& info, const std::string& sqlName) {
  for (size_t i = 0; i < info.columns.size(); ++i)
    if (info.columns[i].sqlName == sqlName) return i;
  throw std::invalid_argument("No column " + sqlName + " in " + info.sqlName);
}

namespace {
// Columns: NOT NULL unless nullable; required where an insert must carry them.
ColumnInfo notNull(std::string sqlName, std::string field, bool required) {
  // Positional initialisation: the two flags are nullable, then required, as declared in
  // ColumnInfo.
  return {std::move(sqlName), std::move(field), false, required, std::nullopt};
}
ColumnInfo nullable(std::string sqlName, std::string field) { return {std::move(sqlName), std::move(field), true, false, std::nullopt}; }
}  // namespace

// No column is required, so an empty companion passes the check and is inserted with DEFAULT
// VALUES. The NOT NULL columns then need their values from the database; an explicit NULL for them
// is still refused.
const TableInfo& cloudJobTableInfo() {
  static const TableInfo info{"cloud_job",
                              {notNull("id", "id", false), notNull("retry_count", "retryCount", false),
                               notNull("created_on", "createdOn", false), notNull("status", "status", false),
                               nullable("http_error_code", "httpErrorCode")},
                              {"id"}};
  return info;
}

const TableInfo& userTableInfo() {
  // The email column is written out in full because the helpers set no length limit; 320 counts
  // characters, not bytes. The id is required here, as users bring their own text id.
  static const TableInfo info{"user", {notNull("id", "id", true), {"email", "email", false, true, 320}}, {"id"}};
  return info;
}

// The key is cloud_job_id rather than an id of its own. It is not marked required, so
// validateCompanion accepts an insert that leaves it out.
const TableInfo& deviceSampleRequestTableInfo() {
  static const TableInfo info{"device_sample_request",
                              {nullable("data_profile", "dataProfile"), notNull("request_payload", "requestPayload", true),
                               notNull("device_info", "deviceInfo", true),
                               notNull("data_sample_properties", "dataSampleProperties", true),
                               notNull("timestamp", "timestamp", true), notNull("cloud_job_id", "cloudJobId", false),
                               nullable("user_id", "userId")},
                              {"cloud_job_id"}};
  return info;
}

const TableInfo& deviceNetworkJobTableInfo() {
  static const TableInfo info{"device_network_job",
                              {notNull("id", "id", false), nullable("user_id", "userId"),
                               notNull("device_info_json_string", "deviceInfoJsonString", true),
                               notNull("device_network_json_string", "deviceNetworkJsonString", true)},
                              {"id"}};
  return info;
}

const TableInfo& logSearchJobTableInfo() {
  static const TableInfo info{"log_search_job", {notNull("id", "id", false), notNull("event_json_string", "eventJsonString", true)}, {"id"}};
  return info;
}

const TableInfo& reportJobTableInfo() {
  static const TableInfo info{"report_job",
                              {notNull("id", "id", false), notNull("template_id", "templateId", true),
                               notNull("language", "language", true), notNull("timezone", "timezone", true),
                               notNull("data", "data", true), notNull("user_id", "userId", true),
                               notNull("mid_sensor_brokered_slave_serial_number", "midSensorBrokeredSlaveSerialNumber", true),
                               notNull("correlation_id", "correlationId", true)},
                              {"id"}};
  return info;
}

const TableInfo& deviceInfoTableInfo() {
  static const TableInfo info{"device_info",
                              {notNull("id", "id", false), notNull("nfc_id", "nfcId", true), notNull("sic", "sic", true),
                               notNull("serial_number", "serialNumber", true),
                               notNull("connection_time", "connectionTime", true),
                               notNull("software_module_versions", "softwareModuleVersions", true)},
                              {"id"}};
  return info;
}

const TableInfo& dataProfileTableInfo() {
  static const TableInfo info{"data_profile",
                              {notNull("id", "id", false), notNull("data_profile_id", "dataProfileId", true),
                               notNull("version", "version", true)},
                              {"id"}};
  return info;
}

const std::vector<const TableInfo*>& allSchemaEntities() {
  // The pointers stay valid because each table is a static local of its function. A new table
  // belongs after the tables it refers to, and one left out here is unknown to code that walks
  // this list.
  static const std::vector<const TableInfo*> tables{&cloudJobTableInfo(),          &userTableInfo(),
                                                    &deviceSampleRequestTableInfo(), &deviceNetworkJobTableInfo(),
                                                    &logSearchJobTableInfo(),      &reportJobTableInfo(),
                                                    &deviceInfoTableInfo(),        &dataProfileTableInfo()};
  return tables;
}

// --- companions

namespace {
// Counts code points by skipping continuation bytes, those of the form 10xxxxxx. "é" is C3 A9: C3
// is counted, A9 is not, giving 1. A letter followed by a separate combining accent counts as 2.
size_t characterCount(const std::string& text) {
  size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;  // UTF-8 lead bytes
  return characters;
}
}  // namespace

// Stops at the first problem, in column order. Absent and NULL are different cases: an absent
// column fails only if required, a present NULL fails unless the column is nullable. The values
// must have one slot per column; with fewer, at() throws std::out_of_range.
void validateCompanion(const TableInfo& info, const std::vector<CompanionValue>& values) {
  for (size_t i = 0; i < info.columns.size(); ++i) {
    const auto& column = info.columns[i];
    const auto& value = values.at(i);
    if (!value) {
      if (column.required) throw std::invalid_argument(info.sqlName + "." + column.sqlName + ": missing");
      continue;
    }
    if (isNull(*value)) {
      if (!column.nullable) throw std::invalid_argument(info.sqlName + "." + column.sqlName + ": must not be null");
      continue;
    }
    if (column.maxCharacters) {
      // The limit applies to text only; a value of another type passes unmeasured. Exactly the
      // maximum is allowed, so 320 characters pass and 321 fail.
      const auto* text = std::get_if<std::string>(&*value);
      if (text && characterCount(*text) > *column.maxCharacters)
        throw std::invalid_argument("Must at most be " + std::to_string(*column.maxCharacters) + " characters long.");
    }
  }
}

// Columns and placeholders are built in the same pass, so the n-th mark belongs to the n-th bound
// value. A user with both fields gives INSERT INTO "user" ("id", "email") VALUES (?, ?) and two
// values. Does no checking itself; insertInto runs validateCompanion first.
std::pair<std::string, std::vector<SqlValue>> companionInsert(const TableInfo& info, const std::vector<CompanionValue>& values) {
  std::string columns, marks;
  std::vector<SqlValue> bound;
  for (size_t i = 0; i < info.columns.size(); ++i) {
    // Skips absent columns only; a present NULL is kept and bound.
    if (!values.at(i)) continue;
    columns += (columns.empty() ? "\"" : ", \"") + info.columns[i].sqlName + "\"";
    marks += marks.empty() ? "?" : ", ?";
    bound.push_back(*values[i]);
  }
  // Standard SQL has no empty column list, so an insert without values needs this form.
  if (bound.empty()) return {"INSERT INTO \"" + info.sqlName + "\" DEFAULT VALUES", {}};
  return {"INSERT INTO \"" + info.sqlName + "\" (" + columns + ") VALUES (" + marks + ")", std::move(bound)};
}

// The condition goes into the SQL as given, so it must hold one ? per condition value, in the same
// order. With only status set and the condition "id = ?", the result is UPDATE "cloud_job" SET
// "status" = ? WHERE id = ?, bound to the status and then the id. validateCompanion is not run
// here.
std::pair<std::string, std::vector<SqlValue>> companionUpdate(const TableInfo& info, const std::vector<CompanionValue>& values,
                                                              const std::string& condition, std::vector<SqlValue> conditionValues) {
  std::string assignments;
  std::vector<SqlValue> bound;
  for (size_t i = 0; i < info.columns.size(); ++i) {
    if (!values.at(i)) continue;
    assignments += (assignments.empty() ? "\"" : ", \"") + info.columns[i].sqlName + "\" = ?";
    bound.push_back(*values[i]);
  }
  // An empty SET list would be invalid SQL, so this fails before a statement exists.
  if (bound.empty()) throw std::invalid_argument("An update of " + info.sqlName + " sets no column");
  // Must follow the assigned values: placeholders bind left to right and WHERE comes after SET.
  for (auto& v : conditionValues) bound.push_back(std::move(v));
  return {"UPDATE \"" + info.sqlName + "\" SET " + assignments + " WHERE " + condition, std::move(bound)};
}

// Cuts the last four characters off the record name without checking them, so a record's kName has
// to end in "Data": "UserTableData" becomes "UserTableCompanion(". Absent columns are listed too,
// as Value.absent().
std::string companionText(const std::string& recordName, const TableInfo& info, const std::vector<CompanionValue>& values) {
  std::string text = recordName.substr(0, recordName.size() - std::string("Data").size()) + "Companion(";
  for (size_t i = 0; i < info.columns.size(); ++i) {
    if (i) text += ", ";
    text += info.columns[i].field + ": " + (values.at(i) ? "Value(" + sqlValueText(*values[i]) + ")" : "Value.absent()");
  }
  return text + ")";
}

UserTableCompanion UserTableCompanion::insert(std::string id, std::string email) {
  UserTableCompanion c;
  c.set("id", std::move(id)).set("email", std::move(email));
  return c;
}

DeviceSampleRequestTableCompanion DeviceSampleRequestTableCompanion::insert(const JsonObjectColumn& requestPayload,
                                                                            const JsonObjectColumn& deviceInfo,
                                                                            const JsonListColumn& dataSampleProperties,
                                                                            SqlTimePoint timestamp) {
  // data_profile, user_id and cloud_job_id stay absent; a caller that has them adds them with set
  // before inserting.
  DeviceSampleRequestTableCompanion c;
  c.set("request_payload", toSqlValue(requestPayload))
      .set("device_info", toSqlValue(deviceInfo))
      .set("data_sample_properties", toSqlValue(dataSampleProperties))
      .set("timestamp", toSqlValue(timestamp));
  return c;
}

DeviceNetworkJobTableCompanion DeviceNetworkJobTableCompanion::insert(const JsonObjectColumn& deviceInfo,
                                                                      const JsonObjectColumn& deviceNetwork) {
  DeviceNetworkJobTableCompanion c;
  c.set("device_info_json_string", toSqlValue(deviceInfo)).set("device_network_json_string", toSqlValue(deviceNetwork));
  return c;
}

LogSearchJobTableCompanion LogSearchJobTableCompanion::insert(std::string eventJsonString) {
  LogSearchJobTableCompanion c;
  // Stored as passed, without the JSON check that the JsonObjectColumn values get.
  c.set("event_json_string", std::move(eventJsonString));
  return c;
}

// r.id is ignored: the id column stays absent, and insertInto returns the row id the database
// assigned.
ReportJobTableCompanion ReportJobTableCompanion::insert(const ReportJobTableData& r) {
  ReportJobTableCompanion c;
  c.set("template_id", r.templateId)
      .set("language", r.language)
      .set("timezone", r.timezone)
      .set("data", r.data)
      .set("user_id", r.userId)
      .set("mid_sensor_brokered_slave_serial_number", r.midSensorBrokeredSlaveSerialNumber)
      .set("correlation_id", r.correlationId);
  return c;
}

DeviceInfoTableCompanion DeviceInfoTableCompanion::insert(const DeviceInfoTableData& r) {
  DeviceInfoTableCompanion c;
  c.set("nfc_id", r.nfcId)
      .set("sic", r.sic)
      .set("serial_number", r.serialNumber)
      .set("connection_time", toSqlValue(r.connectionTime))
      .set("software_module_versions", r.softwareModuleVersions);
  return c;
}

// dataProfileId is the profile's own text id, kept apart from the table's integer row id, which
// stays absent here.
DataProfileTableCompanion DataProfileTableCompanion::insert(std::string dataProfileId, std::string version) {
  DataProfileTableCompanion c;
  c.set("data_profile_id", std::move(dataProfileId)).set("version", std::move(version));
  return c;
}

}  // namespace halvex::data_access
