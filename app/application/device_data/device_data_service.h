#pragma once
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "application/cloud_job/cloud_upload_policy.h"
#include "application/device_data/device_data_job_service.h"
#include "domain/workflows/device_configuration.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

// Publishes what was read from a device to the cloud.
class DeviceDataService {
public:
  virtual ~DeviceDataService() = default;
  // Callers do not wait for it.
  virtual QCoro::Task<void> publishDeviceData(DeviceConfiguration configuration) = 0;
};

// Publishes nothing: for tests and programs without a cloud client.
class OfflineDeviceDataService final : public DeviceDataService {
public:
  QCoro::Task<void> publishDeviceData(DeviceConfiguration) override { co_return; }
};

namespace device_data {

using DevicePublishingPolicy = CloudUploadPolicy;

// Stores and uploads the main device's samples, each sub-device's samples and the network, one
// after the other; anything left over is for the background upload job.
class DeviceDataServiceImpl final : public DeviceDataService {
public:
  DeviceDataServiceImpl(std::shared_ptr<DeviceDataJobService> jobs, std::shared_ptr<DevicePublishingPolicy> policy,
                        logging::LoggerPtr logger = nullptr);
  QCoro::Task<void> publishDeviceData(DeviceConfiguration configuration) override;

private:
  std::shared_ptr<DeviceDataJobService> jobs_;
  std::shared_ptr<DevicePublishingPolicy> policy_;
  logging::LoggerPtr logger_;
};

}  // namespace device_data

// The job service over the queues, job writer, cloud uploads and cached user of the locator; its
// problems go to the log search.
void addDeviceDataJobService(ioc::ServiceCollection& services);
void addDeviceDataService(ioc::ServiceCollection& services);

}  // namespace halvex
