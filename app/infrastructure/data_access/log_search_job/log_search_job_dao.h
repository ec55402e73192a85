#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_job/cloud_job.h"
#include "halvex_logging/logger.h"
#include "infrastructure/data_access/database_generation_service.h"

namespace halvex::data_access {

// The queue of log-search events: each event's JSON text under its job.
class LogSearchJobDao {
public:
  explicit LogSearchJobDao(std::shared_ptr<AppDatabaseProvider> database, logging::LoggerPtr logger = nullptr);

  QCoro::Task<std::int64_t> create(std::string eventJson);
  // Job id -> event text, for every job not sent.
  QCoro::Task<std::map<std::int64_t, std::string>> loadUnsentJobs();
  QCoro::Task<void> setStatusSent(std::int64_t id);
  QCoro::Task<void> setStatusError(std::int64_t id);
  QCoro::Task<void> setStatusAuthenticationError(std::int64_t id);
  QCoro::Task<void> setStatusHttpError(std::optional<int> httpStatus, std::int64_t id);
  // Answers the number of deleted jobs.
  QCoro::Task<int> cleanup(std::vector<JobCleanupRule> rules);

private:
  QCoro::Task<void> recordFailure(std::int64_t id, CloudJobStatus status, std::optional<int> httpStatus);
  std::shared_ptr<AppDatabaseProvider> database_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::data_access
