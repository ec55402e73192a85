#pragma once
#include <QCoro/QCoroTask>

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

// Until the device-data uploads exist there is nowhere to publish to.
class OfflineDeviceDataService final : public DeviceDataService {
public:
  QCoro::Task<void> publishDeviceData(DeviceConfiguration) override { co_return; }
};

void addDeviceDataService(ioc::ServiceCollection& services);

}  // namespace halvex
