#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/log_search/log_search_job_repository.h"
#include "cloud_communication/log_search/log_search_api.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Every log-search event goes through the queue: stored as a job, sent, its job moved through its
// states, re-sent by the background upload and cleaned up.
class LogSearchJobService {
public:
  virtual ~LogSearchJobService() = default;
  // Stores the event; none without a queue or when storing fails.
  virtual QCoro::Task<std::optional<std::int64_t>> create(LogSearchEventDto event) = 0;
  // Sends the event and moves its job; answers whether it was sent.
  virtual QCoro::Task<bool> submit(LogSearchEventDto event, std::optional<std::int64_t> jobId) = 0;
  // Re-sends every unsent event, then cleans up; answers whether all were sent.
  virtual QCoro::Task<bool> publishAndSubmitUnsentEvents() = 0;
};

class LogSearchJobServiceImpl final : public LogSearchJobService {
public:
  // Without a repository (job scheduling off) every event is sent once and never queued.
  LogSearchJobServiceImpl(std::shared_ptr<LogSearchApi> api, std::shared_ptr<LogSearchJobRepository> repository,
                          logging::LoggerPtr logger = nullptr);

  QCoro::Task<std::optional<std::int64_t>> create(LogSearchEventDto event) override;
  QCoro::Task<bool> submit(LogSearchEventDto event, std::optional<std::int64_t> jobId) override;
  QCoro::Task<bool> publishAndSubmitUnsentEvents() override;

private:
  std::shared_ptr<LogSearchApi> api_;
  std::shared_ptr<LogSearchJobRepository> repository_;
  logging::LoggerPtr logger_;
};

// With log-search job scheduling on, events are queued in the local database; off, they are
// sent once and never queued.
void addLogSearchJobService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
