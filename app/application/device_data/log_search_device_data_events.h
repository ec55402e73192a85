/*
 * Turns three kinds of device-data trouble into submissions to the cloud log search. Each
 * reporting coroutine takes its arguments by value, so they live in its own frame, moves them on
 * to the shared events service and completes when the submission does. Nothing is caught here, so
 * a failed submission reaches whoever awaits the reporter.
 */
#pragma once
#include <memory>

#include "application/device_data/device_data_job_service.h"
#include "application/log_search/log_search_events_service.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::device_data {

// Why a device-data job could not be created, as the log search files it.
class DeviceDataJobCreationException : public HalvexException {
public:
  // The original error stays reachable as the root cause behind the fixed message.
  explicit DeviceDataJobCreationException(std::exception_ptr rootCause)
      : HalvexException("Error creating device data job", std::move(rootCause)) {}
};

// Upload failures, failed job creations and deleted unsent jobs go to the cloud log search.
class LogSearchDeviceDataEvents final : public DeviceDataEventReporter {
public:
  explicit LogSearchDeviceDataEvents(std::shared_ptr<cloud::LogSearchEventsService> events) : events_(std::move(events)) {}

  QCoro::Task<void> uploadError(CloudJob job, UploadContext context, DeviceInfoDto info, UploadFailure failure,
                                std::string payload) override {
    // Correlation id and metadata are separate members of the context, so both can be moved in one
    // call whatever the order of evaluation. Of the failure, just its error is passed on.
    auto task = events_->submitUploadErrorRequestLog(std::move(job), std::move(context.correlationId), std::move(info),
                                                     std::move(context.metadata), failure.error, std::move(payload));
    co_await std::move(task);
  }
  QCoro::Task<void> jobCreationError(UploadContext context, DeviceInfoDto info, std::exception_ptr error,
                                     std::string payload, std::string stackTrace) override {
    // Wrapped before sending, so the log search receives one exception type for failed creations,
    // whatever was thrown; the stack trace travels beside it as text.
    auto exception = std::make_exception_ptr(DeviceDataJobCreationException(std::move(error)));
    auto task = events_->submitJobCreationError(std::move(context.correlationId), std::move(info),
                                                std::move(context.metadata), std::move(exception), std::move(payload),
                                                std::move(stackTrace));
    co_await std::move(task);
  }
  QCoro::Task<void> deletedRequest(CloudJob job, JobDeletionReason reason, DeviceInfoDto info,
                                   std::string payload) override {
    auto task = events_->submitDeletedRequestLog(std::move(job), jobDeletionReasonName(reason), std::move(info),
                                                 std::move(payload));
    co_await std::move(task);
  }

private:
  std::shared_ptr<cloud::LogSearchEventsService> events_;
};

}  // namespace halvex::device_data
