/*
 * Answers a load with a profile that depends on the name alone, leaving the device profile unused,
 * and registers this loader as a singleton, so that users of UiProfileRepository share one
 * instance.
 */
#include "domain/profiles/ui_profile/ui_profile_repository.h"

#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

QCoro::Task<UiProfile> DefaultUiProfileRepository::load(DeviceProfilePtr, std::string name) {
  logging::LoggerFactoryInstance::getLoggerByName("UiProfileRepository")
      ->info("Default UI Profile generated for {Name}.", {name});
  co_return UiProfile{name, false};
}

void addUiProfileRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<UiProfileRepository>(
      [](ioc::ServiceProvider&) { return std::make_shared<DefaultUiProfileRepository>(); });
}

}  // namespace halvex
