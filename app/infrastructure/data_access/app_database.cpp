#include "infrastructure/data_access/app_database.h"

namespace halvex::data_access {
namespace {

// Job tables reuse their parent's id as primary key, so one job shares one id across tables. With
// foreign keys on, deleting "cloud_job" 7 also removes "report_job" 7, "device_info" 7 and
// "data_profile" 7. The references to "user" have no cascade, so a user still referred to cannot
// be deleted.
constexpr const char* kCreateStatements[] = {
    R"(CREATE TABLE IF NOT EXISTS "cloud_job" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "retry_count" INTEGER NOT NULL DEFAULT 0,
  "created_on" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  "status" TEXT NOT NULL DEFAULT 'pending',
  "http_error_code" INTEGER NULL))",
    R"(CREATE TABLE IF NOT EXISTS "user" (
  "id" TEXT NOT NULL PRIMARY KEY,
  "email" TEXT NOT NULL CHECK (length("email") <= 320)))",
    R"(CREATE TABLE IF NOT EXISTS "device_sample_request" (
  "data_profile" TEXT NULL,
  "request_payload" TEXT NOT NULL,
  "device_info" TEXT NOT NULL,
  "data_sample_properties" TEXT NOT NULL,
  "timestamp" TEXT NOT NULL,
  "cloud_job_id" INTEGER NOT NULL PRIMARY KEY REFERENCES "cloud_job" ("id") ON DELETE CASCADE,
  "user_id" TEXT NULL REFERENCES "user" ("id")))",
    R"(CREATE TABLE IF NOT EXISTS "device_network_job" (
  "id" INTEGER NOT NULL PRIMARY KEY REFERENCES "cloud_job" ("id") ON DELETE CASCADE,
  "user_id" TEXT NULL,
  "device_info_json_string" TEXT NOT NULL,
  "device_network_json_string" TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS "log_search_job" (
  "id" INTEGER NOT NULL PRIMARY KEY REFERENCES "cloud_job" ("id") ON DELETE CASCADE,
  "event_json_string" TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS "report_job" (
  "id" INTEGER NOT NULL PRIMARY KEY REFERENCES "cloud_job" ("id") ON DELETE CASCADE,
  "template_id" TEXT NOT NULL,
  "language" TEXT NOT NULL,
  "timezone" TEXT NOT NULL,
  "data" TEXT NOT NULL,
  "user_id" TEXT NOT NULL REFERENCES "user" ("id"),
  "mid_sensor_brokered_slave_serial_number" TEXT NOT NULL,
  "correlation_id" TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS "device_info" (
  "id" INTEGER NOT NULL PRIMARY KEY REFERENCES "report_job" ("id") ON DELETE CASCADE,
  "nfc_id" TEXT NOT NULL,
  "sic" TEXT NOT NULL,
  "serial_number" TEXT NOT NULL,
  "connection_time" TEXT NOT NULL,
  "software_module_versions" TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS "data_profile" (
  "id" INTEGER NOT NULL PRIMARY KEY REFERENCES "device_info" ("id") ON DELETE CASCADE,
  "data_profile_id" TEXT NOT NULL,
  "version" TEXT NOT NULL))",
};

}  // namespace

void migrate(SqlDatabase& db) {
  // The first statement on the file: a wrong key or a damaged file fails here (code 26).
  const auto stored = db.query("PRAGMA user_version").front().integer("user_version");
  // SQLite reports 0 for a file whose version was never set.
  if (stored == 0) {
    // One transaction, so a failing statement leaves no partial schema behind.
    db.transaction([&] {
      for (const char* statement : kCreateStatements) db.exec(statement);
    });
  } else if (stored != kSchemaVersion) {
    throw std::runtime_error("No upgrade step from database schema version " + std::to_string(stored));
  }
  db.exec("PRAGMA foreign_keys = ON");
  db.exec("PRAGMA busy_timeout = 2000");
  // If the program stops before this line, the version stays 0 and the next open runs the creation
  // again, which IF NOT EXISTS makes harmless.
  if (stored != kSchemaVersion) db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

}  // namespace halvex::data_access
