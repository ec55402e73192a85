/*
 * Uploads MID reports to the cloud, either directly or through stored cloud jobs, and keeps track
 * of what became of them. scheduleMidReportUpload stores a report as a job and asks for a
 * background upload; publishAndCleanupMidReportJobs later loads the unsent ones, passes each to
 * uploadStep and then runs the cleanup. uploadMidReport goes through the same uploadStep without a
 * job, so no job outcome is written for it. Each route asks the upload policy before anything is
 * sent or queued. Failures of the uploads are held in lastUploadExceptions_, and changed_ tells
 * listeners that the stored jobs may have changed.
 */
#include "cloud_communication/report/report_service_impl.h"

#include "shared/base/stack_trace.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

using report::MidReportData;
using report::MidReportError;
using report::ReportIdentification;
using UploadResult = Result<ReportIdentification, MidReportError>;

namespace {
// Context given to the error events when a report is refused or cannot be stored.
constexpr const char* kMidReportContext = "MID_REPORT";
}

ReportServiceImpl::ReportServiceImpl(ReportServiceParts parts, logging::LoggerPtr logger)
    : parts_(std::move(parts)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("ReportService")) {}

// Writes one debug entry with the numbers that identify the report and the kind of failure. The
// values carry no names, so their order has to follow the placeholders in the text.
void ReportServiceImpl::logFailure(const MidReportData& report, const MidReportError& error) const {
  const auto status = error.exception().httpStatus();
  // A failure with status 404 gives "404 - " and the reason phrase; one that never got a status
  // gives "-".
  const std::string statusText =
      status ? std::to_string(*status) + " - " + std::string(http_status::reasonPhrase(http_status::fromValue(*status))) : "-";
  logger_->debug(
      "MID Report upload failed.\nCorrelation ID: {CorrelationId}\nMaster Serial Number: {MasterSerialNumber}\n"
      "Slave Serial Number: {SlaveSerialNumber}\nException: {Exception}\nHTTP Status Code: {Status}",
      {report.correlationId.value(), report.deviceInfo.serialNumber, report.midSensorSerialNumber,
       error.exception().typeName(), statusText});
}

// Shared by direct uploads (no job) and queued ones (with a job). Report and job are taken by
// value so that they live in the coroutine's frame while several uploads wait at the same time.
QCoro::Task<UploadResult> ReportServiceImpl::uploadStep(MidReportData report, std::optional<CloudJob> job) {
  auto call = parts_.cloud->createMidReport(report);
  auto result = co_await std::move(call);
  // A failure may come without an error object. A generic error is put in its place, because the
  // code below and the callers dereference errorResponse() on every failed result.
  if (!result.isSuccess() && !result.errorResponse())
    result = UploadResult::error(MidReportError::of(report::GenericException(report.correlationId)));
  // A direct upload has no row to update, so its failure is kept only in memory, behind those
  // already there.
  if (!job) {
    if (!result.isSuccess()) {
      logFailure(report, *result.errorResponse());
      lastUploadExceptions_.push_back(*result.errorResponse());
    }
    co_return result;
  }
  const std::int64_t id = job->id.value_or(-1);
  // The job is marked as sent before the success is logged or returned; a throw from that write
  // leaves through the task and counts as a failed publish.
  if (result.isSuccess()) {
    auto write = parts_.jobs->markSent(id);
    co_await std::move(write);
    logger_->debug("MID Report upload successful.\nCorrelation ID: {CorrelationId}\nMaster Serial Number: "
                   "{MasterSerialNumber}\nSlave Serial Number: {SlaveSerialNumber}",
                   {report.correlationId.value(), report.deviceInfo.serialNumber, report.midSensorSerialNumber});
    co_return result;
  }
  const auto& error = *result.errorResponse();
  // Only a refused login gets authenticationError. Any other failure is stored as httpError, even
  // one that has no HTTP status.
  const auto status = error.is<report::InvalidLoginException>() ? CloudJobStatus::authenticationError
                                                                : CloudJobStatus::httpError;
  // A failure without a status leaves no code of an earlier failure behind.
  auto write = parts_.jobs->recordFailure(id, status, error.exception().httpStatus(), MissingHttpCode::clear);
  co_await std::move(write);
  logFailure(report, error);
  co_return result;
}

// Sends one report now, without queuing it. When the policy refuses, the caller gets a generic
// error with the report's correlation id, and lastUploadExceptions_ stays untouched.
QCoro::Task<UploadResult> ReportServiceImpl::uploadMidReport(MidReportData report) {
  auto allowedTask = parts_.policy->isCloudCommunicationAllowed();
  if (!co_await std::move(allowedTask)) {
    logger_->info("Report not uploaded as cloud communication is not allowed.");
    co_return UploadResult::error(MidReportError::of(report::GenericException(report.correlationId)));
  }
  auto step = uploadStep(std::move(report), std::nullopt);
  co_return co_await std::move(step);
}

// Returns nullopt once the report is stored, otherwise the reason it was not queued. Both refusal
// and storage failure are also submitted as an error event.
QCoro::Task<std::optional<report::MidReportQueuingError>> ReportServiceImpl::scheduleMidReportUpload(MidReportData report) {
  auto allowedTask = parts_.policy->isCloudCommunicationAllowed();
  if (!co_await std::move(allowedTask)) {
    logger_->info("Report upload not scheduled as cloud communication is not allowed.");
    const auto refused = report::MidReportQueuingError::of(report::MidReportQueuingCloudCommunicationNotAllowedException());
    auto event = parts_.events->submitGenerateReportError(kMidReportContext, report.correlationId, refused.pointer(),
                                                          nullptr, std::nullopt, currentStackTrace(), std::nullopt);
    co_await std::move(event);
    co_return refused;
  }
  // The exception is only kept here and handled further down, since C++ does not allow co_await
  // inside a catch block and the event has to be awaited.
  std::exception_ptr failure;
  try {
    auto userTask = parts_.users->cachedUser();
    const auto user = co_await std::move(userTask);
    // The e-mail is stored only if the cached user owns the report. A report of user "A" stored
    // while "B" is cached gets an empty e-mail, not B's address.
    const std::string email = user && user->id == report.userId ? user->email : "";
    auto store = parts_.reports->store(report, email);
    const CloudJob job = co_await std::move(store);
    logger_->debug("Created Cloud Job with Id: {Id}", {std::to_string(job.id.value_or(-1))});
    changed_.add(true);
  } catch (...) {
    failure = std::current_exception();
  }
  std::optional<report::MidReportQueuingError> result;
  if (failure) {
    logger_->error("Failed to create Cloud Job Error: {Error}", {describeThrown(failure)},
                   logging::CatchContext{failure, currentStackTrace()});
    result = report::MidReportQueuingError::of(report::MidReportQueuingDatabaseException(failure));
    auto event = parts_.events->submitGenerateReportError(kMidReportContext, report.correlationId, result->pointer(),
                                                          nullptr, std::nullopt, currentStackTrace(), std::nullopt);
    co_await std::move(event);
  }
  std::optional<std::string> scheduleFailure;
  // Runs even if storing failed. A failure to schedule is logged but does not change the result:
  // the report is already stored, and a later publish can still load it.
  try {
    auto schedule = parts_.policy->scheduleUploadJob();
    co_await std::move(schedule);
  } catch (...) {
    scheduleFailure = describeThrown(std::current_exception());
  }
  if (scheduleFailure) logger_->error("Error scheduling upload background job: {Error}", {*scheduleFailure});
  co_return result;
}

// Returns true if nothing is left that failed or could not be read. The steps run in the order
// load, policy check, upload, because a refusal needs to know whether anything was waiting.
QCoro::Task<bool> ReportServiceImpl::publish(std::optional<std::string> userId) {
  if (!userId) {
    lastUploadExceptions_.clear();
    logger_->info("Found 0 reports to publish.");
    co_return true;
  }
  auto load = parts_.reports->loadUnsent(*userId);
  auto unsent = co_await std::move(load);
  auto allowedTask = parts_.policy->isCloudCommunicationAllowed();
  if (!co_await std::move(allowedTask)) {
    logger_->info("Reports not uploaded as cloud communication is not allowed.");
    // Refused with an empty queue is still a success; refused with one waiting or unreadable
    // report is not.
    co_return unsent.reports.empty() && unsent.unreadable.empty();
  }
  // All uploads start at once; each writes its own outcome back.
  std::vector<QCoro::Task<UploadResult>> uploads;
  for (auto& [job, report] : unsent.reports) uploads.push_back(uploadStep(report, job));
  std::vector<MidReportError> failures;
  std::exception_ptr thrown;
  // Every task is awaited even after one has thrown, so the remaining uploads can finish and write
  // their outcomes. Only the first exception is kept.
  for (auto& upload : uploads) {
    try {
      const auto result = co_await std::move(upload);
      if (!result.isSuccess()) failures.push_back(*result.errorResponse());
    } catch (...) {
      if (!thrown) thrown = std::current_exception();
    }
  }
  // Rethrown before lastUploadExceptions_ is replaced, so the list of an earlier run stays in
  // place.
  if (thrown) std::rethrow_exception(thrown);
  logger_->info("Found {Count} reports to publish.", {std::to_string(uploads.size())});
  // Unreadable reports count against the outcome though no upload was tried: three sent and one
  // unreadable gives false with an empty failure list.
  const bool outcome = failures.empty() && unsent.unreadable.empty();
  lastUploadExceptions_ = std::move(failures);
  co_return outcome;
}

// Lets the repository delete its jobs and submits a log event for each deleted job that was never
// sent. If the deletion throws, the list is empty and no events follow.
QCoro::Task<void> ReportServiceImpl::cleanup() {
  std::vector<report::MidReportDataDeletedJob> deleted;
  std::optional<std::string> failure;
  try {
    auto task = parts_.reports->cleanup();
    deleted = co_await std::move(task);
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  if (failure) logger_->error("Failed to cleanup Report jobs {Error}", {*failure});
  std::vector<QCoro::Task<void>> records;
  for (const auto& removed : deleted) {
    if (removed.job.status == CloudJobStatus::sent) continue;
    const auto device = device_data::DeviceInfoDto::fromDeviceInfo(removed.report.deviceInfo);
    // For template "T1" and language code "en" the text is "{T1, Language.en}".
    const std::string payload =
        "{" + removed.report.templateId + ", Language." + report::languageCode(removed.report.language) + "}";
    records.push_back(
        parts_.events->submitDeletedRequestLog(removed.job, jobDeletionReasonName(removed.reason), device, payload));
  }
  for (auto& record : records) co_await std::move(record);
  changed_.add(true);
}

// Publishing errors end here as false, and the cleanup runs in either case. The returned value
// speaks for the publishing alone.
QCoro::Task<bool> ReportServiceImpl::publishAndCleanupMidReportJobs(std::optional<std::string> userId) {
  bool outcome = false;
  std::optional<std::string> failure;
  try {
    auto publishing = publish(std::move(userId));
    outcome = co_await std::move(publishing);
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  if (failure) {
    logger_->error("Failed to publish and cleanup Mid Report Jobs {Error}", {*failure});
    outcome = false;
  }
  auto cleaning = cleanup();
  co_await std::move(cleaning);
  co_return outcome;
}

// Nullopt means that loading failed, an empty list that nothing is waiting. Unreadable reports are
// left out of the list.
QCoro::Task<std::optional<std::vector<std::pair<CloudJob, MidReportData>>>> ReportServiceImpl::loadUnsentMidReportJobs(
    std::string userId) {
  std::optional<std::string> failure;
  try {
    auto task = parts_.reports->loadUnsent(std::move(userId));
    auto unsent = co_await std::move(task);
    co_return std::move(unsent.reports);
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  logger_->error("Unable to load unsent Jobs {Error}", {*failure});
  co_return std::nullopt;
}

// Has no catch of its own: a failing count throws to the caller.
QCoro::Task<int> ReportServiceImpl::countUnsentMidReportJobs(std::string userId) {
  auto task = parts_.reports->countUnsent(std::move(userId));
  const int count = co_await std::move(task);
  co_return count;
}

// A failure is logged and not reported to the caller; listeners are notified only after a
// successful deletion.
QCoro::Task<void> ReportServiceImpl::deleteAllMidReportJobs(std::string reason, std::string userId) {
  std::optional<std::string> failure;
  try {
    auto task = parts_.reports->deleteAllCloudJobs(std::move(reason), std::move(userId));
    co_await std::move(task);
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  if (failure) {
    logger_->error("Unable to delete unsent Jobs {Error}", {*failure});
    co_return;
  }
  changed_.add(true);
}

// Registered as a singleton, so all users of the service share one change stream and one failure
// list. No logger is passed, which selects the one named "ReportService".
void addReportService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<report::ReportService>([](ioc::ServiceProvider& locator) {
    ReportServiceParts parts;
    parts.policy = locator.get<CloudUploadPolicy>();
    parts.cloud = locator.get<report::ReportRepository>();
    parts.jobs = locator.get<device_data::CloudJobOutcomeWriter>();
    parts.reports = locator.get<report::ReportDataRepository>();
    parts.events = locator.get<LogSearchEventsService>();
    parts.users = locator.get<device_data::CloudUserCache>();
    return std::make_shared<ReportServiceImpl>(std::move(parts));
  });
}

}  // namespace halvex::cloud
