#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/log_search/log_search_event_dto.h"

namespace halvex {

struct UnsentLogSearchJobs {
  std::map<std::int64_t, LogSearchEventDto> events;
  std::vector<std::int64_t> unreadable;  // queued, but not readable back
};

// The queue of log-search events waiting for the cloud.
class LogSearchJobRepository {
public:
  virtual ~LogSearchJobRepository() = default;
  // Stores the event's JSON text; answers the job id.
  virtual QCoro::Task<std::int64_t> store(LogSearchEventDto event) = 0;
  // Every job not sent, by id. A queued event that cannot be read back is left out and named: the
  // rest still goes.
  virtual QCoro::Task<UnsentLogSearchJobs> loadUnsentJobs() = 0;
  virtual QCoro::Task<void> updateStatusSuccessful(std::int64_t id) = 0;
  virtual QCoro::Task<void> updateStatusError(std::int64_t id) = 0;
  virtual QCoro::Task<void> updateStatusAuthenticationError(std::int64_t id) = 0;
  virtual QCoro::Task<void> updateStatusHttpError(std::int64_t id, std::optional<int> httpStatus) = 0;
  // Answers the number of deleted jobs.
  virtual QCoro::Task<int> cleanup() = 0;
};

}  // namespace halvex
