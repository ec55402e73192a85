#pragma once
#include "application/log_search/log_search_events_service.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Without a cloud client there is nowhere to send events; the log files keep every line.
class OfflineLogSearchEventsService final : public LogSearchEventsService {
public:
  QCoro::Task<void> submitLogs(std::vector<logging::LogEvent>, std::optional<CorrelationId>) override { co_return; }
  QCoro::Task<void> submitAppCrashed(std::optional<CorrelationId>, const UnrecoverableError&, std::string) override {
    co_return;
  }
  QCoro::Task<void> submitRenderingError(std::optional<CorrelationId>, const RenderingError&, std::string) override {
    co_return;
  }
  QCoro::Task<void> submitRuntimeError(std::optional<CorrelationId>, const UncategorizedError&, std::string) override {
    co_return;
  }
};

ioc::ServiceCollection& addLogSearchEventsService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
