#include "domain/profiles/ui_profile/ui_profile_repository.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex {

QCoro::Task<UiProfile> DefaultUiProfileRepository::load(DeviceProfilePtr, std::string name) {
  logging::LoggerFactoryInstance::getLoggerByName("UiProfileRepository")
      ->info("Default UI Profile generated for {Name}.", {name});
  co_return UiProfile{name, false};
}

}  // namespace halvex
