#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/device_data/device_data_job_repository.h"
#include "halvex_logging/logger.h"
#include "shared/logging/performance/performance_metrics_logger.h"

namespace halvex::device_data {

// Why an upload did not go through.
struct UploadFailure {
  std::optional<int> httpStatus;  // none when no answer came
  bool notAuthorized = false;     // 401 or 403
  std::string message;
  std::exception_ptr error = nullptr;  // the cloud failure itself, when there is one
};
using UploadOutcome = std::optional<UploadFailure>;  // none: uploaded

// The per-device cloud calls that carry queued requests.
class CloudDeviceRepository {
public:
  virtual ~CloudDeviceRepository() = default;
  virtual QCoro::Task<UploadOutcome> uploadDeviceData(DeviceDataRequest request) = 0;
  virtual QCoro::Task<UploadOutcome> publishNetworkOfDevices(DeviceNetworkRequest request) = 0;
};

// Writes the outcome of an upload into the job's row; a job already sent is never changed, and
// retries count up in the database.
class CloudJobOutcomeWriter {
public:
  virtual ~CloudJobOutcomeWriter() = default;
  virtual QCoro::Task<bool> markSent(std::int64_t jobId) = 0;
  virtual QCoro::Task<bool> recordFailure(std::int64_t jobId, CloudJobStatus status, std::optional<int> httpErrorCode,
                                          MissingHttpCode missing = MissingHttpCode::keepEarlier) = 0;
};

// The read or write an immediate upload comes from; empty on the background pass.
struct UploadContext {
  std::optional<CorrelationId> correlationId;
  DeviceMetadataPtr metadata;
};

// Where upload problems are reported besides the log (the log search); nothing by default.
class DeviceDataEventReporter {
public:
  virtual ~DeviceDataEventReporter() = default;
  // `job` already counts this failure: its retry count, or for a refused upload (401, 403) the
  // job's refusals as stored with it.
  virtual QCoro::Task<void> uploadError(CloudJob, UploadContext, DeviceInfoDto, UploadFailure, std::string /*payload*/) {
    co_return;
  }
  virtual QCoro::Task<void> jobCreationError(UploadContext, DeviceInfoDto, std::exception_ptr /*error*/,
                                             std::string /*payload*/, std::string /*stackTrace*/) {
    co_return;
  }
  virtual QCoro::Task<void> deletedRequest(CloudJob, JobDeletionReason, DeviceInfoDto, std::string /*payload*/) {
    co_return;
  }
};

// The signed-in user as cached, none when signed out.
class CloudUserCache {
public:
  virtual ~CloudUserCache() = default;
  virtual QCoro::Task<std::optional<CloudUserIdentity>> cachedUser() = 0;
};

struct DeviceDataJobServiceParts {
  std::shared_ptr<DeviceDataJobRepository> samples;
  std::shared_ptr<DeviceNetworkJobRepository> networks;
  std::shared_ptr<CloudJobOutcomeWriter> jobs;
  std::shared_ptr<CloudDeviceRepository> cloud;
  std::shared_ptr<CloudUserCache> users;
  std::shared_ptr<DeviceDataEventReporter> events = std::make_shared<DeviceDataEventReporter>();
  // Times each samples upload ("Sample Data Upload took ..."); its own when none is given.
  std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics;
};

// Stores device data as jobs and uploads them, now and on every background pass.
class DeviceDataJobService {
public:
  DeviceDataJobService(DeviceDataJobServiceParts parts, logging::LoggerPtr logger = nullptr);

  QCoro::Task<bool> uploadMainDeviceSamples(DeviceConfiguration configuration);
  QCoro::Task<bool> uploadBrokeredSlaveSamples(DeviceConfiguration configuration);
  QCoro::Task<bool> publishNetworkOfDevices(DeviceConfiguration configuration);
  // True only when every queued upload went through and every queued row could be read.
  QCoro::Task<bool> publishDeviceDataAndCleanUp();

private:
  // The user a step read beforehand; none: read inside the step's error handling.
  using KnownUser = std::optional<std::optional<CloudUserIdentity>>;
  template <typename Request>
  QCoro::Task<bool> storeAndSend(Request request, KnownUser knownUser, const char* createdText, UploadContext context);
  QCoro::Task<bool> send(const DeviceDataRequest& request, UploadContext context);
  QCoro::Task<bool> send(const DeviceNetworkRequest& request, UploadContext context);
  QCoro::Task<bool> recordOutcome(const CloudJob& job, const DeviceInfoDto& info, const UploadOutcome& outcome,
                                  std::string payload, UploadContext context);
  // What the log says of one queue's background pass.
  struct QueueTexts {
    const char* kind;            // "Found N device <kind> requests to publish."
    const char* publishFailure;  // followed by the error's text
  };
  template <typename Request>
  QCoro::Task<bool> publishAndCleanup(QueuedRequestRepository<Request>& repository,
                                      std::optional<CloudUserIdentity> user, QueueTexts texts);

  DeviceDataJobServiceParts parts_;
  DeviceDataRequestFactory factory_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::device_data
