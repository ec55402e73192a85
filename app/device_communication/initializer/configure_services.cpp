#include "device_communication/initializer/configure_services.h"

#include "domain/profiles/device_profile/device_profile_repository.h"

namespace halvex::device_communication {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  addDeviceProfileRepository(services);
  return services;
}

}  // namespace halvex::device_communication
