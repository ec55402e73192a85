#include "cloud_communication/initializer/cloud_initializer.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

QCoro::Task<void> LocalOnlyCloudInitializer::initialize() {
  logging::LoggerFactoryInstance::getLogger<LocalOnlyCloudInitializer>()->debug(
      "No cloud client in this build, running without cloud services.");
  co_return;
}

ioc::ServiceCollection& addCloudInitializerAsync(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependenciesAsync<CloudInitializer>(
      [](ioc::ServiceProvider&) -> QCoro::Task<std::shared_ptr<CloudInitializer>> {
        co_return std::make_shared<LocalOnlyCloudInitializer>();
      });
}

}  // namespace halvex::cloud
