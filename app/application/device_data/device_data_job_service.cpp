/*
 * Turns device configurations into stored jobs, sends them to the cloud and writes the result back
 * to the job. An immediate upload goes through the request factory, then storeAndSend, send and
 * recordOutcome; the background pass loads unsent jobs, joins the same path at send and then
 * cleans up each queue. Because a job is stored before it is sent, a failed upload leaves a row
 * for a later pass. The boolean results mean that nothing went wrong, which includes having
 * nothing to upload.
 */
#include "application/device_data/device_data_job_service.h"

#include "shared/base/stack_trace.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::device_data {

namespace {

std::string payloadOf(const DeviceDataRequest& r) { return r.deviceSamplesPayload(); }
std::string payloadOf(const DeviceNetworkRequest& r) { return r.networkOfDevicesPayload(); }

UploadContext contextOf(const DeviceConfiguration& configuration) {
  return {configuration.correlationId(), configuration.metadata()};
}

}  // namespace

DeviceDataJobService::DeviceDataJobService(DeviceDataJobServiceParts parts, logging::LoggerPtr logger)
    : parts_(std::move(parts)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("DeviceDataJobService")) {
  // send calls it without a null check. The other parts get no fallback here.
  if (!parts_.metrics) parts_.metrics = std::make_shared<logging::PerformanceMetricsLoggerProvider>();
}

// Writes the result to the job's row first and reports a failure afterwards; true means the upload
// succeeded.
QCoro::Task<bool> DeviceDataJobService::recordOutcome(const CloudJob& job, const DeviceInfoDto& info,
                                                      const UploadOutcome& outcome, std::string payload,
                                                      UploadContext context) {
  const std::int64_t id = job.id.value_or(-1);
  if (!outcome) {
    auto task = parts_.jobs->markSent(id);
    co_await std::move(task);
    logger_->info("Updated cloud job with Id: {Id}", {std::to_string(id)});
    co_return true;
  }
  // Every failure counts, a refused authorisation too: the cleanup drops a job past its 20th, and
  // the log search's rule records a lasting refusal only until then.
  const auto status = outcome->notAuthorized ? CloudJobStatus::authenticationError : CloudJobStatus::httpError;
  auto write = parts_.jobs->recordFailure(id, status, outcome->httpStatus);
  co_await std::move(write);
  logger_->info("Updated cloud job with Id: {Id}", {std::to_string(id)});
  // The passed job still holds the count from before recordFailure, so the copy adds one for the
  // report: 3 earlier retries are reported as 4.
  CloudJob failed = job.copyWith(status, job.retryCount + 1, outcome->httpStatus);
  auto report = parts_.events->uploadError(failed, std::move(context), info, *outcome, std::move(payload));
  co_await std::move(report);
  co_return false;
}

// Holds the request by reference across its suspensions, so the caller must keep it alive until
// the task finishes.
QCoro::Task<bool> DeviceDataJobService::send(const DeviceDataRequest& request, UploadContext context) {
  // Only an upload that went through is timed: a failed one leaves its measurement open.
  auto metric = parts_.metrics->createLogger(logging::PerformanceMetric::sampleDataUpload);
  metric->start();
  auto upload = parts_.cloud->uploadDeviceData(request);
  const UploadOutcome outcome = co_await std::move(upload);
  if (!outcome) metric->stop(static_cast<int>(request.request.samples.size()));
  auto record =
      recordOutcome(request.cloudJob, request.deviceInfo, outcome, request.deviceSamplesPayload(), std::move(context));
  co_return co_await std::move(record);
}

QCoro::Task<bool> DeviceDataJobService::send(const DeviceNetworkRequest& request, UploadContext context) {
  auto upload = parts_.cloud->publishNetworkOfDevices(request);
  const UploadOutcome outcome = co_await std::move(upload);
  auto record =
      recordOutcome(request.cloudJob, request.deviceInfo, outcome, request.networkOfDevicesPayload(), std::move(context));
  co_return co_await std::move(record);
}

// Stores the request as a job, then sends it at once. An exception along the way, from the user
// lookup to the sending, is logged, reported and turned into false, so the caller can go on with
// its remaining requests.
template <typename Request>
QCoro::Task<bool> DeviceDataJobService::storeAndSend(Request request, KnownUser knownUser, const char* createdText,
                                                    UploadContext context) {
  std::exception_ptr error;
  try {
    std::optional<CloudUserIdentity> user;
    // Two levels of optional: an outer none means look the user up here, while an outer value
    // holding none means the caller already found nobody signed in.
    if (knownUser) {
      user = *knownUser;
    } else {
      auto userTask = parts_.users->cachedUser();
      user = co_await std::move(userTask);
    }
    // The queue is chosen by request type at compile time. store gets a copy, because the request
    // is needed again for sending and for the error report.
    QCoro::Task<CloudJob> store = [&] {
      if constexpr (std::is_same_v<Request, DeviceDataRequest>)
        return parts_.samples->store(request, user);
      else
        return parts_.networks->store(request, user);
    }();
    // recordOutcome finds the row by this job's id, so the stored job must replace the one in the
    // request before sending.
    request.cloudJob = co_await std::move(store);
    logger_->info(std::string(createdText) + "{Id}", {std::to_string(request.cloudJob.id.value_or(-1))});
    auto sending = send(request, context);
    co_return co_await std::move(sending);
  } catch (...) {
    // C++ forbids co_await inside a catch handler, so the exception is kept and reported after it.
    error = std::current_exception();
  }
  logger_->error("Error creating device data job: {Error}", {describeThrown(error)});
  auto report = parts_.events->jobCreationError(std::move(context), request.deviceInfo, error, payloadOf(request),
                                                currentStackTrace());
  co_await std::move(report);
  co_return false;
}

QCoro::Task<bool> DeviceDataJobService::uploadMainDeviceSamples(DeviceConfiguration configuration) {
  auto outcome = factory_.createMainDeviceSamplesRequest(configuration);
  if (auto* reason = std::get_if<DeviceDataException>(&outcome)) {
    logger_->info("Skipping upload of main device samples: {Reason}", {reason->what()});
    // Having nothing to send counts as success, not as a failed upload.
    co_return true;
  }
  auto task = storeAndSend(std::get<DeviceDataRequest>(std::move(outcome)), std::nullopt,
                           "Created main device samples job with Id: ", contextOf(configuration));
  co_return co_await std::move(task);
}

QCoro::Task<bool> DeviceDataJobService::uploadBrokeredSlaveSamples(DeviceConfiguration configuration) {
  auto outcome = factory_.createBrokeredSlaveSamplesRequests(configuration);
  if (auto* reasons = std::get_if<std::vector<DeviceDataException>>(&outcome)) {
    if (!reasons->empty()) {
      std::string text;
      for (const auto& r : *reasons) text += (text.empty() ? "" : ", ") + std::string(r.what());
      logger_->info("Skipping upload of brokered slave samples: {Reasons}", {text});
    }
    co_return true;
  }
  // Read once for all sub-devices, outside the error handling: a failure here ends the publish.
  auto userTask = parts_.users->cachedUser();
  auto user = co_await std::move(userTask);
  bool all = true;
  for (auto& request : std::get<std::vector<DeviceDataRequest>>(outcome)) {
    auto task = storeAndSend(std::move(request), KnownUser(user), "Created brokered slave samples job with Id: ",
                             contextOf(configuration));
    // The await stands left of &&, so an earlier failure does not skip later requests: results
    // true, false, true send all three and give false.
    all = co_await std::move(task) && all;
  }
  co_return all;
}

QCoro::Task<bool> DeviceDataJobService::publishNetworkOfDevices(DeviceConfiguration configuration) {
  auto outcome = factory_.createNetworkOfDevicesRequest(configuration);
  if (auto* reason = std::get_if<DeviceDataException>(&outcome)) {
    logger_->info("Skipping upload of network of devices: {Reason}", {reason->what()});
    co_return true;
  }
  auto task = storeAndSend(std::get<DeviceNetworkRequest>(std::move(outcome)), std::nullopt,
                           "Created network of devices job with Id: ", contextOf(configuration));
  co_return co_await std::move(task);
}

// Sends one queue's unsent jobs in turn, then cleans up even if loading or sending failed with a
// standard exception. Such an exception during cleanup is only logged and leaves the result
// unchanged.
template <typename Request>
QCoro::Task<bool> DeviceDataJobService::publishAndCleanup(QueuedRequestRepository<Request>& repository,
                                                         std::optional<CloudUserIdentity> user, QueueTexts texts) {
  bool ok = true;
  std::optional<std::string> error;
  try {
    auto load = repository.loadUnsent(user);
    auto loaded = co_await std::move(load);
    logger_->info("Found {Count} device " + std::string(texts.kind) + " requests to publish.",
                  {std::to_string(loaded.requests.size())});
    // A row that could not be read is lost to this pass: the pass is no success.
    if (!loaded.unreadable.empty()) ok = false;
    for (const auto& request : loaded.requests) {
      auto sending = send(request, UploadContext{});
      // A false result lets the loop go on; an exception ends it, with the remaining requests
      // unsent in this pass.
      if (!co_await std::move(sending)) ok = false;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error) {
    logger_->error(std::string(texts.publishFailure) + "{Error}", {*error});
    ok = false;
  }
  error.reset();
  try {
    auto cleanup = repository.cleanup();
    auto cleaned = co_await std::move(cleanup);
    // QCoro tasks start when called, so the reports may run side by side; the loop below then
    // waits for them in order.
    std::vector<QCoro::Task<void>> reports;
    for (const auto& deleted : cleaned.deleted)
      reports.push_back(parts_.events->deletedRequest(deleted.request.cloudJob, deleted.reason, deleted.request.deviceInfo,
                                                      payloadOf(deleted.request)));
    for (auto& report : reports) co_await std::move(report);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error) logger_->error("Failed to clean up device " + std::string(texts.kind) + " job with error {Error}", {*error});
  co_return ok;
}

// The user is read once for both queues, and an exception there ends the pass. The network queue
// runs even if the samples queue returned false, since the two results are combined only at the
// end.
QCoro::Task<bool> DeviceDataJobService::publishDeviceDataAndCleanUp() {
  auto userTask = parts_.users->cachedUser();
  auto user = co_await std::move(userTask);
  auto samples = publishAndCleanup(*parts_.samples, user, {"data", "Failed to load and publish device data requests with error "});
  const bool samplesOk = co_await std::move(samples);
  auto networks = publishAndCleanup(*parts_.networks, user,
                                    {"network", "Failed to load and publish unsent device network requests with error "});
  const bool networksOk = co_await std::move(networks);
  co_return samplesOk && networksOk;
}

}  // namespace halvex::device_data
