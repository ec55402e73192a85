#pragma once
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/remote_logout.h"
#include "device_communication/device/correlation_id.h"
#include "device_communication/device/halvex_device.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/log_event.h"

namespace halvex::cloud {

// Sends log-search events to the cloud: buffered log lines ("LOGS") and error reports
// ("APP_CRASHED", "RENDERING_ERROR", "RUNTIME_ERROR"); a shared correlation id joins them.
class LogSearchEventsService {
public:
  virtual ~LogSearchEventsService() = default;
  // Nothing is sent for an empty list.
  virtual QCoro::Task<void> submitLogs(std::vector<logging::LogEvent> events,
                                       std::optional<CorrelationId> correlationId) = 0;
  virtual QCoro::Task<void> submitAppCrashed(std::optional<CorrelationId> correlationId, const UnrecoverableError& error,
                                             std::string stackTrace) = 0;
  virtual QCoro::Task<void> submitRenderingError(std::optional<CorrelationId> correlationId,
                                                 const RenderingError& error, std::string stackTrace) = 0;
  virtual QCoro::Task<void> submitRuntimeError(std::optional<CorrelationId> correlationId,
                                               const UncategorizedError& error, std::string stackTrace) = 0;

  // A device read or write that succeeded; the timestamp is now when none. Callers do not wait.
  virtual QCoro::Task<void> submitSuccessfulOperation(std::optional<std::string> /*context*/,
                                                      std::optional<CorrelationId> /*correlationId*/, DeviceMetadataPtr /*metadata*/,
                                                      HalvexDeviceOperation /*operation*/, std::chrono::milliseconds /*duration*/,
                                                      std::optional<std::chrono::system_clock::time_point> /*timestamp*/,
                                                      HalvexDeviceTransferType /*transferType*/) {
    co_return;
  }
  // An event "REMOTE_LOGOUT" for a remote logout ("Service: " and the address, the status).
  virtual QCoro::Task<void> submitRemoteLogout(RemoteLogoutCause /*cause*/) { co_return; }
  // A device operation that failed with `exception`, filed under its log-search error id.
  virtual QCoro::Task<void> submitFailedOperation(std::optional<CorrelationId> /*correlationId*/, DeviceMetadataPtr /*metadata*/,
                                                  std::exception_ptr /*exception*/, HalvexDeviceOperation /*operation*/,
                                                  std::chrono::milliseconds /*duration*/,
                                                  std::optional<std::chrono::system_clock::time_point> /*timestamp*/,
                                                  std::string /*stackTrace*/, HalvexDeviceTransferType /*transferType*/,
                                                  std::optional<std::string> /*context*/) {
    co_return;
  }
};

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
