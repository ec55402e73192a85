/*
 * Turns what happens in the program (device operations, workflows, reports, failed uploads,
 * errors) into log-search events and submits them. Most public methods let createEventBuilder fill
 * the common fields, add their own and hand the result to submitLogEvent. That step checks the
 * cloud permission, creates a job, tries to send at once and asks for the background upload if
 * sending did not succeed. Batches of log lines skip the common fields, and database errors skip
 * the job. The service must be owned by a shared_ptr, because its coroutines keep it alive through
 * shared_from_this.
 */
#include "cloud_communication/log_search/log_search_events_service.h"

#include <thread>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "application/feature_flags/feature_flag_repository.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "cloud_communication/base/http/uri_for_log.h"
#include "cloud_communication/jobs/cloud_upload_policy_impl.h"
#include "shared/async/completer.h"
#include "shared/async/tasks.h"
#include "shared/logging/actions/action_logger.h"
#include "shared/logging/appenders/default_formatter.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

namespace {

// The retry count from which errors that may pass by themselves are recorded: 19 is still silent,
// 20 is not.
constexpr int kLastRetryBeforeCleanup = 20;

// Used inside message texts: 404 gives "404", and no value gives the word "null".
std::string textOrNull(const std::optional<int>& value) { return value ? std::to_string(*value) : "null"; }

// The text "null" stands for no exception, for a HalvexException without a message and for thrown
// objects that are not exceptions of the standard kind.
std::string exceptionMessageOf(const std::exception_ptr& exception) {
  if (!exception) return "null";
  try {
    std::rethrow_exception(exception);
  } catch (const HalvexException& e) {
    return e.message().value_or("null");
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "null";
}

// The lines of a batch of log events, formatted off the main worker.
QCoro::Task<std::string> formatOnWorker(std::vector<logging::LogEvent> events) {
  // Links the thread to this coroutine: the thread completes its copy, and the coroutine awaits
  // the future.
  Completer<std::string> completer;
  // The events are moved into the thread, so it shares no event data with the caller.
  std::thread([events = std::move(events), completer]() mutable {
    try {
      const logging::DefaultFormatter formatter;
      std::string text;
      // Each formatted event is followed by a line break, the last one too.
      for (const auto& event : events) text += formatter.format(event) + "\n";
      completer.complete(std::move(text));
    } catch (...) {
      // An exception that left a thread function would end the process, so it is passed on to
      // whoever awaits the text.
      completer.completeError(std::current_exception());
    }
  }).detach();
  // The thread is detached, so this await, not a join, is what waits for the result; a formatting
  // error is thrown again here.
  co_return co_await completer.future();
}

}  // namespace

// A null logger is replaced by the one named after this class, so the methods can log without
// testing for it.
LogSearchEventsServiceImpl::LogSearchEventsServiceImpl(LogSearchEventsServiceParts parts, logging::LoggerPtr logger)
    : parts_(std::move(parts)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("LogSearchEventsServiceImpl")) {}

// Prepares a builder with the fields common to most events: correlation id, device, time,
// duration, platform, debug mode and app version. Platform, debug mode and versions are optional
// parts, and a part that is not set leaves its fields untouched.
QCoro::Task<LogSearchEventBuilder> LogSearchEventsServiceImpl::createEventBuilder(std::string eventId, Common common) {
  // Holds the service while the lookups below are suspended, even if its last outside owner lets
  // go. It throws if no shared_ptr owns the service.
  const auto self = shared_from_this();
  LogSearchEventBuilder builder(std::move(eventId));
  if (common.correlationId) builder.setCorrelationId(common.correlationId);
  if (common.metadata) builder.addDeviceMetadata(*common.metadata);
  // A moment given by the caller wins, since an operation may have taken place before it is
  // reported; otherwise the event is stamped now.
  builder.setEventTimestamp(common.timestamp ? localTimestampOf(*common.timestamp) : LocalTimestamp::now());
  if (common.duration) builder.fields().eventDuration = *common.duration;
  if (parts_.platform) {
    auto infosTask = parts_.platform->infos();
    // A failure here goes to the caller, unlike the debug mode and version lookups below, which
    // are only logged.
    const auto infos = co_await std::move(infosTask);
    builder.setPlatformInfo(infos);
  }
  std::optional<std::string> failure;
  // The debug mode is extra information: when it cannot be read, the event goes out without it.
  try {
    if (parts_.debugMode) {
      auto debugTask = parts_.debugMode();
      builder.fields().debugMode = co_await std::move(debugTask);
    }
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  if (failure) logger_->warning("_createEventBuilder => getting debugMode from _debugSettingsService {Error}", {*failure});
  // Without this reset a debug mode failure would be logged a second time as a version failure.
  failure.reset();
  try {
    if (parts_.versions) {
      auto versionTask = parts_.versions->version();
      const std::string version = co_await std::move(versionTask);
      auto buildTask = parts_.versions->buildNumber();
      const std::string build = co_await std::move(buildTask);
      auto revisionTask = parts_.versions->sourceRevision();
      const std::string revision = co_await std::move(revisionTask);
      // Version 2.4.0, build 317 and revision ab12 give "2.4.0+317.ab12"; with an empty revision
      // it is "2.4.0+317". The text is set after all three lookups, so if one fails no partial
      // version is stored.
      builder.setAppVersion(version + "+" + build + (revision.empty() ? "" : "." + revision));
    }
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  if (failure) logger_->warning("_createEventBuilder => getting app version from appVersionProvider {Error}", {*failure});
  builder.setBluetoothGatewayAddress();
  co_return builder;
}

// A permission check that fails counts as a refusal, so a caller gets a plain yes or no.
QCoro::Task<bool> LogSearchEventsServiceImpl::cloudAllowed() {
  bool allowed = false;
  try {
    auto allowedTask = parts_.policy->isCloudCommunicationAllowed();
    allowed = co_await std::move(allowedTask);
  } catch (...) {
    allowed = false;
  }
  if (!allowed) logger_->debug("Not submitting event due to disabled cloud connection");
  co_return allowed;
}

// The common end of the submit methods. A refused cloud is not an error: the event is dropped and
// the task completes normally.
QCoro::Task<void> LogSearchEventsServiceImpl::submitLogEvent(LogSearchEventDto event) {
  const auto self = shared_from_this();
  auto allowedTask = cloudAllowed();
  // Checked before the job is created, so nothing piles up in the queue while the cloud is not
  // allowed.
  if (!co_await std::move(allowedTask)) co_return;
  // The event is passed as a copy here because submit still needs it, and takes it over, two lines
  // below.
  auto createTask = parts_.jobs->create(event);
  // The id may be absent; submit accepts that and still gets the event itself.
  const std::optional<std::int64_t> jobId = co_await std::move(createTask);
  auto submitTask = parts_.jobs->submit(std::move(event), jobId);
  const bool sent = co_await std::move(submitTask);
  // Scheduling is only needed for an event that was not sent at once.
  if (sent) co_return;
  std::optional<std::string> failure;
  try {
    auto schedule = parts_.policy->scheduleUploadJob();
    co_await std::move(schedule);
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  // A scheduling failure ends here as a log entry, so the caller does not see it. Failures of
  // create and submit do pass on.
  if (failure) logger_->error("Error scheduling upload background job: {Error}", {*failure});
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitLogs(std::vector<logging::LogEvent> events,
                                                         std::optional<CorrelationId> correlationId) {
  // An empty batch would otherwise produce an event with an empty message.
  if (events.empty()) co_return;
  const auto self = shared_from_this();
  auto formatting = formatOnWorker(std::move(events));
  const std::string text = co_await std::move(formatting);
  // Built directly and not through createEventBuilder, so the platform, version, debug mode and
  // time stamp are not filled in for log batches.
  LogSearchEventBuilder builder("LOGS");
  builder.fields().logMessage = text;
  builder.setCorrelationId(correlationId);
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

// Shared by the three global error reports, which differ in event id and error type. The common
// fields are built without a correlation id, which is added afterwards.
QCoro::Task<void> LogSearchEventsServiceImpl::submitErrorEvent(std::string eventId, std::optional<CorrelationId> correlationId,
                                                               std::exception_ptr error, std::string message,
                                                               std::string stackTrace) {
  auto creating = createEventBuilder(std::move(eventId), {});
  auto builder = co_await std::move(creating);
  // The trace becomes a present value even when its text is empty.
  builder.setError(error, std::move(message), std::move(stackTrace));
  builder.fields().correlationId = correlationId ? std::optional<std::string>(correlationId->value()) : std::nullopt;
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

// The error comes by reference, so make_exception_ptr stores a copy that the event can be built
// from after a suspension. It copies by the declared type, which means a more derived error is
// reported as UnrecoverableError. The two methods below follow the same pattern with their own
// types.
QCoro::Task<void> LogSearchEventsServiceImpl::submitAppCrashed(std::optional<CorrelationId> correlationId,
                                                               const UnrecoverableError& error, std::string stackTrace) {
  auto task = submitErrorEvent("APP_CRASHED", std::move(correlationId), std::make_exception_ptr(error), error.message(),
                               std::move(stackTrace));
  co_await std::move(task);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitRenderingError(std::optional<CorrelationId> correlationId,
                                                                   const RenderingError& error, std::string stackTrace) {
  auto task = submitErrorEvent("RENDERING_ERROR", std::move(correlationId), std::make_exception_ptr(error), error.message(),
                               std::move(stackTrace));
  co_await std::move(task);
}

// Uses the same event id as submitDbRuntimeError, so both kinds appear together under
// "RUNTIME_ERROR".
QCoro::Task<void> LogSearchEventsServiceImpl::submitRuntimeError(std::optional<CorrelationId> correlationId,
                                                                 const UncategorizedError& error, std::string stackTrace) {
  auto task = submitErrorEvent("RUNTIME_ERROR", std::move(correlationId), std::make_exception_ptr(error), error.message(),
                               std::move(stackTrace));
  co_await std::move(task);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitSuccessfulOperation(
    std::optional<std::string> context, std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
    HalvexDeviceOperation operation, std::chrono::milliseconds duration,
    std::optional<std::chrono::system_clock::time_point> timestamp, HalvexDeviceTransferType transferType) {
  // An unknown pair of operation and transfer type throws here, before an event is built; the
  // exception reaches whoever awaits the task.
  const auto eventId = LogSearchEventIdFactory::fromOperationAndTransferType(operation, transferType);
  // The common fields are positional: correlation id, metadata, duration, time. Writing over NFC,
  // for example, files under "NFC_WRITE".
  auto creating = createEventBuilder(logSearchEventIdText(eventId), {correlationId, metadata, duration, timestamp});
  auto builder = co_await std::move(creating);
  builder.fields().success = true;
  if (context) builder.fields().context = context;
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

// Files under the same event ids as a successful operation; the success field tells the two apart.
QCoro::Task<void> LogSearchEventsServiceImpl::submitFailedOperation(
    std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata, std::exception_ptr exception,
    HalvexDeviceOperation operation, std::chrono::milliseconds duration,
    std::optional<std::chrono::system_clock::time_point> timestamp, std::string stackTrace,
    HalvexDeviceTransferType transferType, std::optional<std::string> context) {
  const auto eventId = LogSearchEventIdFactory::fromOperationAndTransferType(operation, transferType);
  auto creating = createEventBuilder(logSearchEventIdText(eventId), {correlationId, metadata, duration, timestamp});
  auto builder = co_await std::move(creating);
  builder.fields().success = false;
  // An exception that carries no error id of its own is filed as unknown.
  builder.fields().errorId = logSearchErrorIdOf(exception);
  builder.setException(exception, std::move(stackTrace));
  if (context) builder.fields().context = context;
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitRemoteLogout(RemoteLogoutCause cause) {
  auto creating = createEventBuilder("REMOTE_LOGOUT", {});
  auto builder = co_await std::move(creating);
  builder.fields().context = "Service: " + uriForLog(cause.uri);
  // The event stores the plain number of the status, so the enumeration value is converted.
  builder.fields().httpStatus = http_status::code(cause.statusCode);
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitWorkflowStarted(std::optional<CorrelationId> correlationId,
                                                                    DeviceMetadataPtr metadata, std::string workflow,
                                                                    std::optional<std::string> context) {
  // The id is made from the workflow's name: "EXPORT" gives "EXPORT_STARTED". The other workflow
  // methods add their own endings, so events of one workflow share a prefix.
  auto creating = createEventBuilder(workflow + "_STARTED", {correlationId, metadata});
  auto builder = co_await std::move(creating);
  builder.fields().context = context;
  // Written to the action log before the submission, so the start is recorded there even when the
  // cloud is not allowed.
  logging::ActionLogger::started(logging::LoggedAction::workflow, "Workflow " + workflow);
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitWorkflowCompleted(std::optional<CorrelationId> correlationId,
                                                                      DeviceMetadataPtr metadata, std::string workflow,
                                                                      std::optional<std::string> context,
                                                                      std::optional<std::chrono::milliseconds> duration) {
  // The duration is optional here; without one the event's duration is left alone.
  auto creating = createEventBuilder(workflow + "_COMPLETED", {correlationId, metadata, duration});
  auto builder = co_await std::move(creating);
  builder.fields().success = true;
  builder.fields().context = context;
  (void)logging::ActionLogger::completed(logging::LoggedAction::workflow, "Workflow " + workflow);
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitWorkflowCancelled(std::optional<std::string> context,
                                                                      std::optional<CorrelationId> correlationId,
                                                                      DeviceMetadataPtr metadata, std::string workflow) {
  // The success field is not set: a cancelled workflow counts neither as succeeded nor as failed.
  auto creating = createEventBuilder(workflow + "_CANCELLED", {correlationId, metadata});
  auto builder = co_await std::move(creating);
  builder.fields().context = context;
  (void)logging::ActionLogger::cancelled(logging::LoggedAction::workflow, "Workflow " + workflow);
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitWorkflowError(std::optional<CorrelationId> correlationId,
                                                                  DeviceMetadataPtr metadata, std::exception_ptr exception,
                                                                  std::string workflow, std::optional<std::string> context,
                                                                  std::optional<int> statusCode) {
  auto creating = createEventBuilder(workflow + "_ERROR", {correlationId, metadata});
  auto builder = co_await std::move(creating);
  builder.fields().success = false;
  builder.fields().errorId = logSearchErrorIdOf(exception);
  // Workflow errors are reported without a stack trace. The exception's class, message and root
  // cause are still filled in.
  builder.setException(exception, std::nullopt);
  // A status is written only when the caller has one, so errors without an HTTP answer carry none.
  if (statusCode) builder.fields().httpStatus = *statusCode;
  builder.fields().context = context;
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

// Common to generating and loading reports. The presence of a failure decides the outcome: without
// one the event is marked successful, with one it also receives the error id, the exception fields
// and the status if known.
QCoro::Task<void> LogSearchEventsServiceImpl::submitReportEvent(std::string eventId, std::string context, Common common,
                                                                std::optional<ReportFailure> failure) {
  auto creating = createEventBuilder(std::move(eventId), std::move(common));
  auto builder = co_await std::move(creating);
  builder.fields().context = context;
  builder.fields().success = !failure;
  if (failure) {
    builder.fields().errorId = logSearchErrorIdOf(failure->exception);
    builder.setException(failure->exception, failure->stackTrace);
    if (failure->status) builder.fields().httpStatus = *failure->status;
  }
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitGenerateReportSuccess(std::string context,
                                                                          std::optional<CorrelationId> correlationId,
                                                                          DeviceMetadataPtr metadata) {
  // Success and failure share the id "GENERATE_REPORT"; passing no failure is what marks this one
  // as successful.
  auto task = submitReportEvent("GENERATE_REPORT", std::move(context), {correlationId, metadata}, std::nullopt);
  co_await std::move(task);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitGenerateReportError(
    std::string context, std::optional<CorrelationId> correlationId, std::exception_ptr exception,
    DeviceMetadataPtr metadata, std::optional<std::chrono::milliseconds> duration, std::optional<std::string> stackTrace,
    std::optional<int> statusCode) {
  // Passing a ReportFailure marks the event as failed, even if the exception inside it is null.
  auto task = submitReportEvent("GENERATE_REPORT", std::move(context), {correlationId, metadata, duration},
                                ReportFailure{exception, std::move(stackTrace), statusCode});
  co_await std::move(task);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitLoadReportSuccess(std::string context,
                                                                      std::optional<CorrelationId> correlationId,
                                                                      DeviceMetadataPtr metadata) {
  auto task = submitReportEvent("LOAD_REPORT", std::move(context), {correlationId, metadata}, std::nullopt);
  co_await std::move(task);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitLoadReportError(std::string context,
                                                                    std::optional<CorrelationId> correlationId,
                                                                    DeviceMetadataPtr metadata,
                                                                    std::optional<std::chrono::milliseconds> duration,
                                                                    std::exception_ptr exception,
                                                                    std::optional<int> httpStatus) {
  // Loading errors pass no stack trace, where generating errors can.
  auto task = submitReportEvent("LOAD_REPORT", std::move(context), {correlationId, metadata, duration},
                                ReportFailure{exception, std::nullopt, httpStatus});
  co_await std::move(task);
}

// Reports a failed upload, both for a job that could not be created and for a request that was
// refused. The payload goes into the message text.
QCoro::Task<void> LogSearchEventsServiceImpl::submitCloudUploadEvent(
    std::optional<CorrelationId> correlationId, device_data::DeviceInfoDto info, DeviceMetadataPtr metadata,
    std::exception_ptr exception, std::optional<std::string> stackTrace, std::optional<int> httpStatus,
    std::string payload) {
  auto creating = createEventBuilder("CLOUD_UPLOAD", {correlationId, metadata});
  auto builder = co_await std::move(creating);
  // Replaces the serial number taken from the metadata, and supplies one when there is no
  // metadata.
  builder.fields().serialNumber = info.serialNumber;
  builder.fields().success = false;
  builder.setException(exception, std::move(stackTrace));
  // Has to follow setException, which writes the same field. With status 503 and the message
  // "Busy" the text starts "CloudUpload request failed (httpErrorCode: 503 - errorMessage: Busy)".
  builder.fields().exceptionMessage = "CloudUpload request failed (httpErrorCode: " + textOrNull(httpStatus) +
                                      " - errorMessage: " + exceptionMessageOf(exception) + "). Payload:(" + payload + ")";
  if (httpStatus) builder.fields().httpStatus = *httpStatus;
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitJobCreationError(std::optional<CorrelationId> correlationId,
                                                                     device_data::DeviceInfoDto info, DeviceMetadataPtr metadata,
                                                                     std::exception_ptr exception, std::string payload,
                                                                     std::optional<std::string> stackTrace) {
  // No status is passed, as the job was never created; the message therefore reads "httpErrorCode:
  // null".
  auto task = submitCloudUploadEvent(std::move(correlationId), std::move(info), std::move(metadata), std::move(exception),
                                     std::move(stackTrace), std::nullopt, std::move(payload));
  co_await std::move(task);
}

// Keeps a repeatedly failing job from filing an event per attempt. Lasting errors are recorded on
// the first retry only, those that may pass from retry 20 on, and a missing connection not at all.
// With a transient status, retries 1 to 19 are silent; with another status, retry 1 is recorded
// and retry 2 is not. A count of 0 records nothing.
bool LogSearchEventsServiceImpl::shouldRecordUploadError(const std::exception_ptr& cloudException, int retryCount) {
  try {
    // With no exception nothing is thrown, and the last return decides.
    if (cloudException) std::rethrow_exception(cloudException);
  } catch (const NoConnectionException&) {
    // Handlers are tried from top to bottom, so the specific kinds must stay above
    // HalvexCloudException, which would otherwise take those derived from it.
    return false;
  } catch (const NotAuthorizedException&) {
    return retryCount >= kLastRetryBeforeCleanup;
  } catch (const ForbiddenException&) {
    return retryCount == 1;
  } catch (const HalvexCloudException& e) {
    // An exception without a status code is treated as lasting.
    if (e.statusCode() && http_status::isTransient(*e.statusCode())) return retryCount >= kLastRetryBeforeCleanup;
    return retryCount == 1;
  } catch (...) {
  }
  // Reached by a null exception and by types not named above; both are recorded on the first
  // retry.
  return retryCount == 1;
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitUploadErrorRequestLog(CloudJob job, std::optional<CorrelationId> correlationId,
                                                                          device_data::DeviceInfoDto info,
                                                                          DeviceMetadataPtr metadata,
                                                                          std::exception_ptr cloudException,
                                                                          std::string payload) {
  // Decided before anything is built, so a skipped error costs no lookups.
  if (!shouldRecordUploadError(cloudException, job.retryCount)) co_return;
  // The status comes from the job's stored error code, not from the exception.
  auto task = submitCloudUploadEvent(std::move(correlationId), std::move(info), std::move(metadata),
                                     std::move(cloudException), std::nullopt, job.httpErrorCode, std::move(payload));
  co_await std::move(task);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitDeletedRequestLog(CloudJob job, std::string reason,
                                                                      device_data::DeviceInfoDto info, std::string payload) {
  // A job that was sent has done its work, so its removal loses nothing and is not reported.
  if (job.status == CloudJobStatus::sent) co_return;
  auto creating = createEventBuilder("CLOUD_REQUEST_DELETED", {});
  auto builder = co_await std::move(creating);
  builder.fields().serialNumber = info.serialNumber;
  // Clears the exception fields. It has to come before the message below, which it would otherwise
  // erase.
  builder.setException(nullptr, std::nullopt);
  builder.fields().exceptionMessage = "CloudUpload request deleted (httpErrorCode: " + textOrNull(job.httpErrorCode) +
                                      " - errorMessage: null. Payload:(" + payload + ")";
  if (job.httpErrorCode) builder.fields().httpStatus = *job.httpErrorCode;
  // The reason for the deletion is kept in the context, apart from the message with status and
  // payload.
  builder.fields().context = reason;
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

QCoro::Task<void> LogSearchEventsServiceImpl::submitLiveTrendShared(std::optional<CorrelationId> correlationId,
                                                                    DeviceMetadataPtr metadata) {
  // The event id and the common fields say all there is: no success flag or context is added.
  auto creating = createEventBuilder("LIVE_TREND_SHARED", {correlationId, metadata});
  auto builder = co_await std::move(creating);
  auto submit = submitLogEvent(builder.build());
  co_await std::move(submit);
}

// Reports a database error without using the database. The error arrives as ready texts, so the
// exception fields are written directly instead of through setException or setError.
QCoro::Task<void> LogSearchEventsServiceImpl::submitDbRuntimeError(std::string diagnostic, std::string errorText,
                                                                   std::string detail, std::string message,
                                                                   std::string stackTrace) {
  const auto self = shared_from_this();
  auto allowedTask = cloudAllowed();
  // This method bypasses submitLogEvent, so it has to ask for the cloud permission itself.
  if (!co_await std::move(allowedTask)) co_return;
  auto creating = createEventBuilder("RUNTIME_ERROR", {});
  auto builder = co_await std::move(creating);
  builder.fields().exceptionClass = "SqliteException";
  builder.fields().exceptionMessage = message;
  builder.fields().rootExceptionClassName = "SqliteException";
  builder.fields().rootExceptionMessage = errorText;
  // An empty trace is stored as absent rather than as an empty text.
  builder.fields().rootExceptionStackTrace = stackTrace.empty() ? std::nullopt : std::optional<std::string>(stackTrace);
  builder.fields().context = diagnostic;
  builder.fields().logMessage = detail;
  // The database cannot take a job: sent once, never queued, nothing scheduled. Handed over
  // only: the recovery waiting for it must not wait on the network.
  fireAndForget([]([[maybe_unused]] std::shared_ptr<const LogSearchEventsServiceImpl> keep, std::shared_ptr<LogSearchJobService> jobs,
                   LogSearchEventDto event) -> QCoro::Task<void> {
    // The lambda captures nothing; what it needs comes in as parameters, which the coroutine's
    // frame owns. That matters because the lambda object is gone while the sending may still be
    // suspended. The empty id tells the job service that no job is stored for this event.
    auto submit = jobs->submit(std::move(event), std::nullopt);
    co_await std::move(submit);
  }(self, parts_.jobs, builder.build()));
}

ioc::ServiceCollection& addLogSearchEventsService(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<LogSearchEventsService>([](ioc::ServiceProvider& locator) {
    LogSearchEventsServiceParts parts;
    // Resolved when the service is first built, so the job, platform and version services must be
    // registered by then.
    parts.jobs = locator.get<LogSearchJobService>();
    parts.platform = locator.get<PlatformInformationProvider>();
    parts.versions = locator.get<platform_information::AppVersionProvider>();
    // Looked up per event: the debug settings need the logging services, which need this one.
    parts.debugMode = []() { return ioc::serviceLocator()->get<settings::DebugSettingsService>()->getDebugMode(); };
    // The policy is created here with a guard of its own and is not looked up in the locator.
    parts.policy = std::make_shared<GuardedCloudUploadPolicy>();
    // Must be made as a shared_ptr, since the service's coroutines call shared_from_this. No
    // logger is passed, so the constructor picks the default one.
    return std::make_shared<LogSearchEventsServiceImpl>(std::move(parts));
  });
}

}  // namespace halvex::cloud
