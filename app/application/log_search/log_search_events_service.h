#pragma once
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/remote_logout.h"
#include "domain/device/correlation_id.h"
#include "domain/device/device_metadata.h"
#include "domain/device/device_operation.h"
#include "shared/exceptions/halvex_exception.h"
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

}  // namespace halvex::cloud
