/*
 * Runs one publishing pass for a device and registers the services for it. Once the policy allows
 * cloud traffic, publishDeviceData has the job service handle the main device's samples, the
 * brokered slaves' samples and the network, each awaited before the next begins. A step that
 * returns false does not stop the later ones; it makes the pass end by scheduling an upload job
 * through the same policy.
 */
#include "application/device_data/device_data_service.h"

#include "application/device_data/log_search_device_data_events.h"
#include "shared/async/close_holds.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

namespace device_data {

DeviceDataServiceImpl::DeviceDataServiceImpl(std::shared_ptr<DeviceDataJobService> jobs,
                                             std::shared_ptr<DevicePublishingPolicy> policy, logging::LoggerPtr logger)
    : jobs_(std::move(jobs)),
      policy_(std::move(policy)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("DeviceDataService")) {}

// Takes the configuration by value: the coroutine frame then owns it, and as callers do not wait,
// a reference could dangle after the first suspension.
QCoro::Task<void> DeviceDataServiceImpl::publishDeviceData(DeviceConfiguration configuration) {
  // A close of the program waits (bounded) until the jobs are stored.
  const auto closeHold = CloseHolds::hold();
  auto allowedTask = policy_->isCloudCommunicationAllowed();
  if (!co_await std::move(allowedTask)) {
    logger_->debug("Could not publish device data because cloud communication is not allowed");
    co_return;
  }
  auto mainTask = jobs_->uploadMainDeviceSamples(configuration);
  const bool mainOk = co_await std::move(mainTask);
  auto slavesTask = jobs_->uploadBrokeredSlaveSamples(configuration);
  const bool slavesOk = co_await std::move(slavesTask);
  auto networkTask = jobs_->publishNetworkOfDevices(configuration);
  const bool networkOk = co_await std::move(networkTask);
  // One job is scheduled however many of the three steps returned false.
  if (mainOk && slavesOk && networkOk) co_return;
  std::optional<std::string> error;
  try {
    auto schedule = policy_->scheduleUploadJob();
    co_await std::move(schedule);
  } catch (const std::exception& e) {
    // A failed scheduling ends in the log, because no caller waits to receive the exception.
    error = e.what();
  }
  if (error) logger_->error("Error scheduling a upload background job: {Error}", {*error});
}

}  // namespace device_data

void addDeviceDataJobService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<device_data::DeviceDataJobService>([](ioc::ServiceProvider& locator) {
    device_data::DeviceDataJobServiceParts parts;
    parts.samples = locator.get<device_data::DeviceDataJobRepository>();
    parts.networks = locator.get<device_data::DeviceNetworkJobRepository>();
    parts.jobs = locator.get<device_data::CloudJobOutcomeWriter>();
    parts.cloud = locator.get<device_data::CloudDeviceRepository>();
    parts.users = locator.get<device_data::CloudUserCache>();
    parts.events = std::make_shared<device_data::LogSearchDeviceDataEvents>(locator.get<cloud::LogSearchEventsService>());
    return std::make_shared<device_data::DeviceDataJobService>(std::move(parts));
  });
}

// DevicePublishingPolicy is an alias of CloudUploadPolicy, so that is the type to resolve. With no
// logger passed, the service logs as "DeviceDataService".
void addDeviceDataService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<DeviceDataService>([](ioc::ServiceProvider& locator) {
    return std::make_shared<device_data::DeviceDataServiceImpl>(locator.get<device_data::DeviceDataJobService>(),
                                                                locator.get<CloudUploadPolicy>());
  });
}

}  // namespace halvex
