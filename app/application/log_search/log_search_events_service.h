#pragma once
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/remote_logout.h"
#include "application/cloud_job/cloud_job.h"
#include "application/device_data/device_info.h"
#include "domain/device/correlation_id.h"
#include "domain/device/device_metadata.h"
#include "domain/device/device_operation.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/logging/log_event.h"

namespace halvex::cloud {

// The one entry through which the program records what happens in the field to the cloud log
// search: device operations, workflows, reports, uploads, logouts and errors. Events are dropped
// while cloud communication is not allowed. The defaults do nothing (stand-ins and fakes).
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

  // Workflows: the event id is the workflow's name with "_STARTED", "_COMPLETED", "_CANCELLED" or
  // "_ERROR".
  virtual QCoro::Task<void> submitWorkflowStarted(std::optional<CorrelationId>, DeviceMetadataPtr, std::string /*workflow*/,
                                                  std::optional<std::string> /*context*/) {
    co_return;
  }
  virtual QCoro::Task<void> submitWorkflowCompleted(std::optional<CorrelationId>, DeviceMetadataPtr, std::string /*workflow*/,
                                                    std::optional<std::string> /*context*/,
                                                    std::optional<std::chrono::milliseconds> /*duration*/) {
    co_return;
  }
  virtual QCoro::Task<void> submitWorkflowCancelled(std::optional<std::string> /*context*/, std::optional<CorrelationId>,
                                                    DeviceMetadataPtr, std::string /*workflow*/) {
    co_return;
  }
  virtual QCoro::Task<void> submitWorkflowError(std::optional<CorrelationId>, DeviceMetadataPtr, std::exception_ptr,
                                                std::string /*workflow*/, std::optional<std::string> /*context*/,
                                                std::optional<int> /*statusCode*/) {
    co_return;
  }

  // Reports ("GENERATE_REPORT", "LOAD_REPORT").
  virtual QCoro::Task<void> submitGenerateReportSuccess(std::string /*context*/, std::optional<CorrelationId>, DeviceMetadataPtr) {
    co_return;
  }
  virtual QCoro::Task<void> submitGenerateReportError(std::string /*context*/, std::optional<CorrelationId>, std::exception_ptr,
                                                      DeviceMetadataPtr, std::optional<std::chrono::milliseconds> /*duration*/,
                                                      std::optional<std::string> /*stackTrace*/,
                                                      std::optional<int> /*statusCode*/) {
    co_return;
  }
  virtual QCoro::Task<void> submitLoadReportSuccess(std::string /*context*/, std::optional<CorrelationId>, DeviceMetadataPtr) {
    co_return;
  }
  virtual QCoro::Task<void> submitLoadReportError(std::string /*context*/, std::optional<CorrelationId>, DeviceMetadataPtr,
                                                  std::optional<std::chrono::milliseconds> /*duration*/, std::exception_ptr,
                                                  std::optional<int> /*httpStatus*/) {
    co_return;
  }

  // Uploads of queued jobs ("CLOUD_UPLOAD", "CLOUD_REQUEST_DELETED").
  virtual QCoro::Task<void> submitJobCreationError(std::optional<CorrelationId>, device_data::DeviceInfoDto, DeviceMetadataPtr,
                                                   std::exception_ptr, std::string /*payload*/,
                                                   std::optional<std::string> /*stackTrace*/) {
    co_return;
  }
  // Records the failed upload only at the moments that tell something (the first failure, or from
  // the 20th on for failures that may pass); `job` already counts this failure.
  virtual QCoro::Task<void> submitUploadErrorRequestLog(CloudJob /*job*/, std::optional<CorrelationId>, device_data::DeviceInfoDto,
                                                        DeviceMetadataPtr, std::exception_ptr /*cloudException*/,
                                                        std::string /*payload*/) {
    co_return;
  }
  // Nothing for a job that was sent.
  virtual QCoro::Task<void> submitDeletedRequestLog(CloudJob, std::string /*reason*/, device_data::DeviceInfoDto,
                                                    std::string /*payload*/) {
    co_return;
  }

  virtual QCoro::Task<void> submitLiveTrendShared(std::optional<CorrelationId>, DeviceMetadataPtr) { co_return; }
  // From the database recovery: sent at once, never queued (the database cannot take it).
  virtual QCoro::Task<void> submitDbRuntimeError(std::string /*diagnostic*/, std::string /*errorText*/, std::string /*detail*/,
                                                 std::string /*message*/, std::string /*stackTrace*/) {
    co_return;
  }
};

}  // namespace halvex::cloud
