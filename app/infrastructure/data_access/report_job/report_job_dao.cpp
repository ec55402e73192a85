/*
 * Stores MID reports across cloud_job, report_job, device_info and an optional data_profile row,
 * all under the job's id, and reads them back through one joined select. Loading, cleanup and
 * deletion share that select and readReports, which sets aside the ids of rows it cannot read. The
 * lambdas do the database work and only collect results; logging follows once the task has been
 * awaited. Storing and deleting a user's reports go through withRetry, so their lambdas must bear
 * being run again.
 */
#include "infrastructure/data_access/report_job/report_job_dao.h"

#include "infrastructure/data_access/cloud_job/job_cleanup.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::data_access {
namespace {

// The profile needs the outer join: with an inner join, reports without one would vanish from
// every read. The job columns carry the c_ prefix that readReport passes to CloudJobDao::fromRow.
// There is no WHERE, so callers append theirs with a leading space.
constexpr const char* kReportView =
    "SELECT c.id AS c_id, c.retry_count AS c_retry_count, c.created_on AS c_created_on, c.status AS c_status, "
    "c.http_error_code AS c_http_error_code, r.template_id, r.language, r.timezone, r.data, r.user_id, "
    "r.mid_sensor_brokered_slave_serial_number, r.correlation_id, d.nfc_id, d.sic, d.serial_number, "
    "d.connection_time, d.software_module_versions, p.data_profile_id, p.version "
    "FROM report_job r INNER JOIN cloud_job c ON c.id = r.id INNER JOIN device_info d ON d.id = r.id "
    "LEFT OUTER JOIN data_profile p ON p.id = r.id";

MidReportJobRow readReport(const SqlRow& row) {
  MidReportJobRow report;
  report.job = CloudJobDao::fromRow(row, "c_");
  report.templateId = row.text("template_id");
  report.language = row.text("language");
  report.timezone = row.text("timezone");
  report.data = row.text("data");
  report.userId = row.text("user_id");
  report.midSensorSerialNumber = row.text("mid_sensor_brokered_slave_serial_number");
  report.correlationId = row.text("correlation_id");
  report.deviceInfo = {row.text("nfc_id"), row.text("sic"), row.text("serial_number"),
                       fromSqlDateTime(row.text("connection_time")), row.text("software_module_versions"), std::nullopt};
  // The outer join gives NULL here when no data_profile row was stored, and the profile then stays
  // empty.
  if (!row.isNull("data_profile_id"))
    report.deviceInfo.dataProfile = StoredDataProfile{row.text("data_profile_id"), row.text("version")};
  return report;
}

// Answers the readable rows and appends the ids of the others: if 4 fails among 3, 4 and 5, the
// reports are 3 and 5 and unreadable gains 4. Callers decide how to log them.
std::vector<MidReportJobRow> readReports(const std::vector<SqlRow>& rows, std::vector<std::int64_t>& unreadable) {
  std::vector<MidReportJobRow> reports;
  for (const auto& row : rows) {
    try {
      reports.push_back(readReport(row));
    } catch (const std::exception&) {
      unreadable.push_back(row.integer("c_id"));
    }
  }
  return reports;
}

}  // namespace

ReportJobDao::ReportJobDao(std::shared_ptr<AppDatabaseProvider> database, logging::LoggerPtr logger)
    : database_(std::move(database)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("ReportJobDao")) {}

QCoro::Task<CloudJob> ReportJobDao::store(MidReportJobRow report, UserRow user) {
  // Checked before the database is touched; the result is not used, so a bad address can stop the
  // store only by throwing.
  UserDao::checkEmail(user.email);
  // Taken outside the lambda so that every attempt uses the same creation time. Report and user
  // are captured by copy and left intact for a further attempt.
  const auto now = clockNow();
  auto database = database_->instance();
  auto task = database->withRetry<CloudJob>(
      [report, user, now](SqlDatabase& db) {
        // The order matters: the job supplies the id for all later rows, and the user is ensured
        // before report_job refers to it.
        auto job = CloudJobDao::insertNew(db, now);
        UserDao::ensureUser(db, user);
        db.execute(
            "INSERT INTO report_job (id, template_id, language, timezone, data, user_id, "
            "mid_sensor_brokered_slave_serial_number, correlation_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {*job.id, report.templateId, report.language, report.timezone, report.data, user.id,
             report.midSensorSerialNumber, report.correlationId});
        const auto& device = report.deviceInfo;
        db.execute(
            "INSERT INTO device_info (id, nfc_id, sic, serial_number, connection_time, software_module_versions) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {*job.id, device.nfcId, device.sic, device.serialNumber, toSqlDateTime(device.connectionTime),
             device.softwareModuleVersions});
        // No row is written for a missing profile, which readReport later sees as NULL.
        if (device.dataProfile)
          db.execute("INSERT INTO data_profile (id, data_profile_id, version) VALUES (?, ?, ?)",
                     {*job.id, device.dataProfile->id, device.dataProfile->version});
        return job;
      },
      3, true);
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<std::vector<MidReportJobRow>> ReportJobDao::loadUnsent(std::string userId) {
  // Filled by the lambda through a reference, which holds because the coroutine keeps this local
  // alive while it awaits the task. It may be read only after that.
  std::vector<std::int64_t> unreadable;
  auto database = database_->instance();
  auto task = database->run<std::vector<MidReportJobRow>>([userId, &unreadable](SqlDatabase& db) {
    // IS NOT keeps jobs whose status is NULL, which <> would drop.
    return readReports(db.query(std::string(kReportView) + " WHERE r.user_id = ? AND c.status IS NOT 'sent'", {userId}),
                       unreadable);
  });
  auto reports = co_await std::move(task);
  for (auto id : unreadable) logger_->warning("Dropped unreadable queued report {Id}", {std::to_string(id)});
  co_return reports;
}

QCoro::Task<int> ReportJobDao::countUnsent(std::string userId) {
  auto database = database_->instance();
  auto task = database->run<int>([userId](SqlDatabase& db) {
    // A count without grouping yields exactly one row, so front() is valid even for a user without
    // reports, who gets 0. No report is read back, so the number also includes those loadUnsent
    // would drop as unreadable.
    return static_cast<int>(db.query("SELECT count(*) AS n FROM report_job r INNER JOIN cloud_job c ON c.id = r.id "
                                     "WHERE r.user_id = ? AND c.status IS NOT 'sent'",
                                     {userId})
                                .front()
                                .integer("n"));
  });
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<std::vector<std::pair<MidReportJobRow, JobDeletionReason>>> ReportJobDao::cleanup(
    std::vector<JobCleanupRule> rules) {
  const auto now = clockNow();
  auto database = database_->instance();
  auto task = database->run<KindCleanupOutcome<MidReportJobRow>>([rules, now](SqlDatabase& db) {
    // The callback reads the reports of all users in any status, and cleanupKind works out which
    // of them belong in the outcome. Unreadable ids are handed over separately, so such a row does
    // not end the cleanup.
    return cleanupKind<MidReportJobRow>(db, "report_job", "id", rules, now, [&db](auto& unreadable) {
      return readReports(db.query(kReportView), unreadable);
    });
  });
  const auto outcome = co_await std::move(task);
  for (auto id : outcome.unreadable)
    logger_->warning("Unreadable queued report {Id} left to the cleanup rules", {std::to_string(id)});
  logger_->debug("Cleaned up {Count} Report jobs", {std::to_string(outcome.byRules)});
  if (outcome.forSize > 0) logger_->debug("Cleaned up {Count} stale Report jobs.", {std::to_string(outcome.forSize)});
  co_return outcome.deleted;
}

// The reason is not stored; it appears only in the log entry of each deleted report.
QCoro::Task<void> ReportJobDao::deleteAllCloudJobs(std::string reason, std::string userId) {
  struct Deleted {
    std::vector<MidReportJobRow> reports;
    std::vector<std::int64_t> unreadable;
    int count = 0;
  };
  auto database = database_->instance();
  auto task = database->withRetry<Deleted>(
      [userId](SqlDatabase& db) {
        // Created inside the lambda, so a repeated attempt starts empty and does not list reports
        // twice.
        Deleted out;
        // The reports must be read before the delete, as the log entries below need their serial
        // numbers and correlation ids.
        out.reports = readReports(db.query(std::string(kReportView) + " WHERE r.user_id = ?", {userId}), out.unreadable);
        // Unreadable rows count as something to delete. The statement below selects by user alone,
        // so it covers them and the sent jobs too: with five reports, one of them unreadable, the
        // count is 5 and four are logged in detail.
        if (out.reports.empty() && out.unreadable.empty()) return out;
        out.count = db.execute("DELETE FROM cloud_job WHERE id IN (SELECT id FROM report_job WHERE user_id = ?)", {userId});
        return out;
      },
      3, true);
  const auto deleted = co_await std::move(task);
  if (deleted.count == 0) {
    logger_->debug("No Report jobs to delete.");
    co_return;
  }
  logger_->debug("Cleaned up {Count} Report jobs.", {std::to_string(deleted.count)});
  for (const auto& report : deleted.reports) {
    logger_->debug("MID Report deleted.\nCorrelation ID: {CorrelationId}\nMaster Serial Number: {Master}\nSlave Serial Number: {Slave}\nReason: {Reason}",
                   {report.correlationId, report.deviceInfo.serialNumber, report.midSensorSerialNumber, reason});
  }
}

}  // namespace halvex::data_access
