#include "application/device_data/device_data_service.h"

namespace halvex {

void addDeviceDataService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<DeviceDataService>([] { return std::make_shared<OfflineDeviceDataService>(); });
}

}  // namespace halvex
