/*
 * Turns happenings in the application, such as log batches, crashes, device operations, workflows,
 * reports and cloud upload errors, into log search events. One implementation finishes at once and
 * does nothing; the other has a public method for each kind of happening, while private helpers
 * hold the shared stages: preparing a builder, checking that the cloud may be used, and handing
 * the event to the job service. The submissions are coroutines, so their arguments and the service
 * itself must last across suspensions, which shapes the parameter types.
 */
#pragma once
#include <functional>
#include <memory>

#include "application/cloud_job/cloud_upload_policy.h"
#include "application/log_search/log_search_events_service.h"
#include "cloud_communication/log_search/log_search_event_builder.h"
#include "cloud_communication/log_search/log_search_job_service.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_version_provider.h"

namespace halvex::cloud {

// Sends nothing: for tests and programs without a cloud client; the log files keep every line.
// Test fakes derive from it and record what they need.
class OfflineLogSearchEventsService : public LogSearchEventsService {
public:
  // The lone co_return makes this body a coroutine whose task is already finished when returned,
  // so an awaiting caller carries on at once. Just four methods are overridden; a fake that must
  // notice other submissions has to override those itself.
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

// An aggregate: brace initialisation follows the order of the fields, so a new field belongs where
// existing initialisers still match.
struct LogSearchEventsServiceParts {
  std::shared_ptr<LogSearchJobService> jobs;
  std::shared_ptr<PlatformInformationProvider> platform;
  std::shared_ptr<platform_information::AppVersionProvider> versions;
  // A function rather than a stored bool, so the setting can be looked up afresh, and
  // asynchronously, at each call. Calling an empty std::function throws std::bad_function_call.
  std::function<QCoro::Task<bool>()> debugMode;  // may fail: the event then has none
  std::shared_ptr<CloudUploadPolicy> policy;     // cloud allowed, and the background upload
};

// Builds each event with the common fields (platform, app version, debug mode, time, device),
// queues it as a job and sends it; a failed send asks for the background upload.
// Each submission keeps the service alive until it is done (events outlive their callers): make
// it with std::make_shared.
class LogSearchEventsServiceImpl final : public LogSearchEventsService,
                                         public std::enable_shared_from_this<LogSearchEventsServiceImpl> {
public:
  // shared_from_this() works only once a shared_ptr owns the object, so the constructor itself
  // must not start a submission.
  explicit LogSearchEventsServiceImpl(LogSearchEventsServiceParts parts, logging::LoggerPtr logger = nullptr);

  QCoro::Task<void> submitLogs(std::vector<logging::LogEvent> events, std::optional<CorrelationId> correlationId) override;
  // The coroutine frame owns the id and the string but holds error only as a reference. After the
  // first suspension error may be read only if the caller still keeps the object, so anything
  // needed later has to be copied before that.
  QCoro::Task<void> submitAppCrashed(std::optional<CorrelationId> correlationId, const UnrecoverableError& error,
                                     std::string stackTrace) override;
  QCoro::Task<void> submitRenderingError(std::optional<CorrelationId> correlationId, const RenderingError& error,
                                         std::string stackTrace) override;
  QCoro::Task<void> submitRuntimeError(std::optional<CorrelationId> correlationId, const UncategorizedError& error,
                                       std::string stackTrace) override;
  // Context comes first here but last in submitFailedOperation, so check the argument order when
  // one call is modelled on the other.
  QCoro::Task<void> submitSuccessfulOperation(std::optional<std::string> context, std::optional<CorrelationId> correlationId,
                                              DeviceMetadataPtr metadata, HalvexDeviceOperation operation,
                                              std::chrono::milliseconds duration,
                                              std::optional<std::chrono::system_clock::time_point> timestamp,
                                              HalvexDeviceTransferType transferType) override;
  // An exception_ptr shares ownership of the exception, so it stays usable after the caller's
  // catch block has ended, unlike the references taken by the crash and rendering methods.
  QCoro::Task<void> submitFailedOperation(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                          std::exception_ptr exception, HalvexDeviceOperation operation,
                                          std::chrono::milliseconds duration,
                                          std::optional<std::chrono::system_clock::time_point> timestamp,
                                          std::string stackTrace, HalvexDeviceTransferType transferType,
                                          std::optional<std::string> context) override;
  QCoro::Task<void> submitRemoteLogout(RemoteLogoutCause cause) override;
  QCoro::Task<void> submitWorkflowStarted(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                          std::string workflow, std::optional<std::string> context) override;
  QCoro::Task<void> submitWorkflowCompleted(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                            std::string workflow, std::optional<std::string> context,
                                            std::optional<std::chrono::milliseconds> duration) override;
  QCoro::Task<void> submitWorkflowCancelled(std::optional<std::string> context, std::optional<CorrelationId> correlationId,
                                            DeviceMetadataPtr metadata, std::string workflow) override;
  QCoro::Task<void> submitWorkflowError(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                        std::exception_ptr exception, std::string workflow,
                                        std::optional<std::string> context, std::optional<int> statusCode) override;
  QCoro::Task<void> submitGenerateReportSuccess(std::string context, std::optional<CorrelationId> correlationId,
                                                DeviceMetadataPtr metadata) override;
  QCoro::Task<void> submitGenerateReportError(std::string context, std::optional<CorrelationId> correlationId,
                                              std::exception_ptr exception, DeviceMetadataPtr metadata,
                                              std::optional<std::chrono::milliseconds> duration,
                                              std::optional<std::string> stackTrace,
                                              std::optional<int> statusCode) override;
  QCoro::Task<void> submitLoadReportSuccess(std::string context, std::optional<CorrelationId> correlationId,
                                            DeviceMetadataPtr metadata) override;
  // Here the exception follows metadata and duration, while submitGenerateReportError has it
  // before them. There is no stack trace parameter, so a report failure must be able to do without
  // one.
  QCoro::Task<void> submitLoadReportError(std::string context, std::optional<CorrelationId> correlationId,
                                          DeviceMetadataPtr metadata, std::optional<std::chrono::milliseconds> duration,
                                          std::exception_ptr exception, std::optional<int> httpStatus) override;
  QCoro::Task<void> submitJobCreationError(std::optional<CorrelationId> correlationId, device_data::DeviceInfoDto info,
                                           DeviceMetadataPtr metadata, std::exception_ptr exception, std::string payload,
                                           std::optional<std::string> stackTrace) override;
  QCoro::Task<void> submitUploadErrorRequestLog(CloudJob job, std::optional<CorrelationId> correlationId,
                                                device_data::DeviceInfoDto info, DeviceMetadataPtr metadata,
                                                std::exception_ptr cloudException, std::string payload) override;
  QCoro::Task<void> submitDeletedRequestLog(CloudJob job, std::string reason, device_data::DeviceInfoDto info,
                                            std::string payload) override;
  QCoro::Task<void> submitLiveTrendShared(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata) override;
  // Five strings in a row: two swapped arguments still compile, so keep callers in this exact
  // order.
  QCoro::Task<void> submitDbRuntimeError(std::string diagnostic, std::string errorText, std::string detail,
                                         std::string message, std::string stackTrace) override;

  // Whether a failed upload with this retry count (this failure counted) is worth an event.
  static bool shouldRecordUploadError(const std::exception_ptr& cloudException, int retryCount);

private:
  // Every field has a default, so a caller names just what it knows: Common{.correlationId = id}
  // leaves metadata null and both duration and timestamp empty.
  struct Common {
    std::optional<CorrelationId> correlationId = std::nullopt;
    DeviceMetadataPtr metadata = nullptr;
    std::optional<std::chrono::milliseconds> duration = std::nullopt;
    std::optional<std::chrono::system_clock::time_point> timestamp = std::nullopt;
  };
  // A task because the debug mode has to be awaited. Both parameters are owned by the frame and so
  // survive that wait.
  QCoro::Task<LogSearchEventBuilder> createEventBuilder(std::string eventId, Common common);
  // Logs the reason when not.
  QCoro::Task<bool> cloudAllowed();
  // The job service's create() belongs before its submit(): it yields the id under which submit()
  // records the outcome. Without an id the event can still be sent, but no outcome is recorded.
  QCoro::Task<void> submitLogEvent(LogSearchEventDto event);
  QCoro::Task<void> submitErrorEvent(std::string eventId, std::optional<CorrelationId> correlationId,
                                     std::exception_ptr error, std::string message, std::string stackTrace);
  // Wrapped in an optional by submitReportEvent, so success is the absence of the whole struct
  // rather than a null exception inside it.
  struct ReportFailure {
    std::exception_ptr exception;
    std::optional<std::string> stackTrace;
    std::optional<int> status;
  };
  QCoro::Task<void> submitReportEvent(std::string eventId, std::string context, Common common,
                                      std::optional<ReportFailure> failure);
  QCoro::Task<void> submitCloudUploadEvent(std::optional<CorrelationId> correlationId, device_data::DeviceInfoDto info,
                                           DeviceMetadataPtr metadata, std::exception_ptr exception,
                                           std::optional<std::string> stackTrace, std::optional<int> httpStatus,
                                           std::string payload);

  LogSearchEventsServiceParts parts_;
  logging::LoggerPtr logger_;
};

// The events service over the queue and the platform, version and debug-settings services.
ioc::ServiceCollection& addLogSearchEventsService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
