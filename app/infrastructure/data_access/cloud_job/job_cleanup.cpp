/*
 * Deletes stored cloud jobs by rule and by number, and writes the state of single jobs. A cleanup
 * turns each rule into an SQL condition with bound values, joins the conditions with OR, deletes
 * the matching jobs of one kind, and then trims what remains by key order. The counts and the
 * paired select and delete rely on nothing else changing the tables in between, so the caller
 * holds a transaction. The state updates need none of their own: each is one conditional statement
 * whose row count gives the answer.
 */
#include "infrastructure/data_access/cloud_job/job_cleanup.h"

#include <type_traits>

#include "infrastructure/data_access/schema/schema_entities.h"

namespace halvex::data_access {
namespace {

struct Condition {
  std::string sql;
  std::vector<SqlValue> parameters;
};

// Gives nothing for a rule that can match no job, so the caller leaves it out of the WHERE clause.
std::optional<Condition> conditionOf(const JobCleanupRule& rule, SqlTimePoint now) {
  return std::visit(
      [&](const auto& r) -> std::optional<Condition> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, StatusSentRule>) {
          return Condition{"status = 'sent'", {}};
        } else if constexpr (std::is_same_v<R, OlderThanThresholdRule>) {
          // The comparison is strict: with a threshold of 7 days, a job created exactly 7 days
          // before now stays.
          return Condition{"created_on < ?", {toSqlDateTime(now - r.threshold)}};
        } else if constexpr (std::is_same_v<R, RetryCountRule>) {
          // Also strict: with maxRetries 3, a job with 3 retries stays and one with 4 goes.
          return Condition{"retry_count > ?", {static_cast<std::int64_t>(r.maxRetries)}};
        } else {
          if (r.codes.empty()) return std::nullopt;
          Condition c{"http_error_code IN (", {}};
          // One placeholder per code: 400 and 404 give "http_error_code IN (?, ?)". A job without
          // a code never matches.
          for (size_t i = 0; i < r.codes.size(); ++i) {
            c.sql += i == 0 ? "?" : ", ?";
            c.parameters.emplace_back(static_cast<std::int64_t>(r.codes[i]));
          }
          c.sql += ")";
          return c;
        }
      },
      rule);
}

}  // namespace

JobCleanupResult cleanupJobs(SqlDatabase& db, const std::string& kindTable, const std::string& keyColumn,
                             const std::vector<JobCleanupRule>& rules, SqlTimePoint now) {
  JobCleanupResult result;
  // Identifiers cannot be bound as parameters, so both names go into the text as they are and must
  // come from constants, never from data.
  const std::string kindKeys = "SELECT \"" + keyColumn + "\" FROM \"" + kindTable + "\"";
  const auto total = db.query("SELECT count(*) AS n FROM \"" + kindTable + "\"").front().integer("n");
  if (total == 0) return result;

  std::string where;
  std::vector<SqlValue> parameters;
  for (const auto& rule : rules) {
    auto condition = conditionOf(rule, now);
    if (!condition) continue;
    where += where.empty() ? "(" : " OR (";
    where += condition->sql + ")";
    // Placeholders are matched by position, so the values must be appended in the same order as
    // their conditions.
    parameters.insert(parameters.end(), condition->parameters.begin(), condition->parameters.end());
  }
  // Select, then delete the same rows: the engine has no DELETE … RETURNING.
  auto deleteSelected = [&db](const std::string& selection, const std::vector<SqlValue>& selectionParameters,
                              JobDeletionReason reason, std::vector<DeletedJob>& into) {
    // The status has to be read before the delete, as afterwards nothing tells whether the job was
    // sent.
    const auto rows = db.query("SELECT id, status FROM cloud_job WHERE id IN (" + selection + ")", selectionParameters);
    if (rows.empty()) return 0;
    db.execute("DELETE FROM cloud_job WHERE id IN (" + selection + ")", selectionParameters);
    for (const auto& row : rows) into.push_back({row.integer("id"), row.text("status") == "sent", reason});
    return static_cast<int>(rows.size());
  };
  // Without a usable rule this step is skipped, but the size limit below still applies.
  if (!where.empty()) {
    result.deletedByRules = deleteSelected("SELECT id FROM cloud_job WHERE id IN (" + kindKeys + ") AND (" + where + ")",
                                           parameters, JobDeletionReason::cleanup, result.deleted);
  }
  const auto remaining = total - result.deletedByRules;
  if (remaining > kJobSizeLimit) {
    // The highest keys count as the newest. SQLite accepts OFFSET only after LIMIT, and -1 means
    // no limit, so every row past the first kKeptJobs is selected, sent or not.
    result.deletedForSize = deleteSelected(kindKeys + " ORDER BY \"" + keyColumn + "\" DESC LIMIT -1 OFFSET ?",
                                           {static_cast<std::int64_t>(kKeptJobs)}, JobDeletionReason::reduceSize,
                                           result.deleted);
  }
  return result;
}

bool CloudJobDao::update(SqlDatabase& db, const CloudJob& job) {
  if (!job.id) throw std::invalid_argument("A job that was never stored cannot be updated");
  return db.execute(
             "UPDATE cloud_job SET retry_count = ?, status = ?, http_error_code = ? WHERE id = ? AND status <> 'sent'",
             {static_cast<std::int64_t>(job.retryCount), std::string(cloudJobStatusName(job.status)),
              job.httpErrorCode ? SqlValue(static_cast<std::int64_t>(*job.httpErrorCode)) : SqlValue{}, *job.id}) > 0;
}

// False when the job is gone or was sent already; retry count and HTTP code stay as they were.
bool CloudJobDao::markSent(SqlDatabase& db, std::int64_t id) {
  return db.execute("UPDATE cloud_job SET status = 'sent' WHERE id = ? AND status <> 'sent'", {id}) > 0;
}

bool CloudJobDao::recordFailure(SqlDatabase& db, std::int64_t id, CloudJobStatus status,
                                std::optional<int> httpErrorCode, MissingHttpCode missing) {
  // With keepEarlier, a missing code binds NULL and coalesce falls back to the column: a stored
  // 503 stays 503. Otherwise NULL overwrites it.
  const std::string code = missing == MissingHttpCode::keepEarlier ? "coalesce(?, http_error_code)" : "?";
  return db.execute(
             "UPDATE cloud_job SET retry_count = retry_count + 1, status = ?, http_error_code = " + code +
                 " WHERE id = ? AND status <> 'sent'",
             {std::string(cloudJobStatusName(status)),
              httpErrorCode ? SqlValue(static_cast<std::int64_t>(*httpErrorCode)) : SqlValue{}, id}) > 0;
}

CloudJob CloudJobDao::insertNew(SqlDatabase& db, SqlTimePoint createdOn) {
  db.execute("INSERT INTO cloud_job (created_on) VALUES (?)", {toSqlDateTime(createdOn)});
  // Read back so that the returned job carries the id and the column defaults the database filled
  // in.
  return fromRow(db.query("SELECT * FROM cloud_job WHERE id = ?", {db.lastInsertRowId()}).front());
}

CloudJob CloudJobDao::fromRow(const SqlRow& row, const std::string& prefix) {
  const CloudJobTableData data = CloudJobTable(cloudJobTableInfo()).map(row, prefix);
  CloudJob job;
  job.id = data.id;
  job.retryCount = static_cast<int>(data.retryCount);
  job.status = data.status;
  if (data.httpErrorCode) job.httpErrorCode = static_cast<int>(*data.httpErrorCode);
  job.createdOn = data.createdOn;
  return job;
}

}  // namespace halvex::data_access
