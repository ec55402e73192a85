#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "application/cloud_job/cloud_job.h"
#include "infrastructure/data_access/sql_database.h"
#include "infrastructure/data_access/sql_date_time.h"

namespace halvex::data_access {

// One job deleted by a cleanup, with the status it had.
struct DeletedJob {
  std::int64_t id;
  bool wasSent;
  JobDeletionReason reason;
};

struct JobCleanupResult {
  std::vector<DeletedJob> deleted;  // those deleted by a rule first, then those over the size limit
  int deletedByRules = 0;
  int deletedForSize = 0;
};

// The one cleanup every job kind runs, inside the caller's transaction: deletes the kind's jobs
// for which any rule holds, then all but the newest kKeptJobs when more than kJobSizeLimit remain.
// Only cloud_job rows are deleted; the kind rows go with them.
JobCleanupResult cleanupJobs(SqlDatabase& db, const std::string& kindTable, const std::string& keyColumn,
                             const std::vector<JobCleanupRule>& rules, SqlTimePoint now);

template <typename View>
struct KindCleanupOutcome {
  std::vector<std::pair<View, JobDeletionReason>> deleted;  // unsent jobs only
  std::vector<std::int64_t> unreadable;                      // rows that could not be read back
  int byRules = 0;
  int forSize = 0;
};

// The cleanup of one kind in one transaction: reads its jobs (readAll names the rows it cannot
// read), deletes by the rules and the size limit, and pairs every deleted unsent job with its view.
template <typename View, typename ReadAll>
KindCleanupOutcome<View> cleanupKind(SqlDatabase& db, const std::string& kindTable, const std::string& keyColumn,
                                     const std::vector<JobCleanupRule>& rules, SqlTimePoint now, ReadAll readAll) {
  return db.transaction([&] {
    KindCleanupOutcome<View> out;
    const std::vector<View> views = readAll(out.unreadable);
    const auto result = cleanupJobs(db, kindTable, keyColumn, rules, now);
    out.byRules = result.deletedByRules;
    out.forSize = result.deletedForSize;
    for (const auto& deleted : result.deleted) {
      if (deleted.wasSent) continue;
      for (const auto& view : views)
        if (view.job.id == deleted.id) out.deleted.emplace_back(view, deleted.reason);
    }
    return out;
  });
}

// Writes the state of stored jobs. No update touches a job that is marked sent already, so a job
// sent by two paths at once is not sent again; failures count up in SQL.
class CloudJobDao {
public:
  // Writes retry count, status and HTTP code as given. False when the job is gone or sent.
  static bool update(SqlDatabase& db, const CloudJob& job);
  static bool markSent(SqlDatabase& db, std::int64_t id);
  static bool recordFailure(SqlDatabase& db, std::int64_t id, CloudJobStatus status, std::optional<int> httpErrorCode,
                            MissingHttpCode missing = MissingHttpCode::keepEarlier);
  // Inserts a job row with every default but the creation time.
  static CloudJob insertNew(SqlDatabase& db, SqlTimePoint createdOn);
  static CloudJob fromRow(const SqlRow& row, const std::string& prefix = "");
};

}  // namespace halvex::data_access
