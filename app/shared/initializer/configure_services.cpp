/*
 * Registers the app version provider, then the platform information service, and returns the same
 * collection so that calls can be chained.
 */
#include "shared/initializer/configure_services.h"

#include "shared/platform_information/app_version_provider.h"
#include "shared/platform_information/platform_information_provider.h"

namespace halvex::shared {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  platform_information::addAppVersionProvider(services);
  addPlatformInformationService(services);
  return services;
}

}  // namespace halvex::shared
