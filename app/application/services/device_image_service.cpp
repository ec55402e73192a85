/*
 * Turns a picture name into the path of a PNG asset and registers the service that does so as a
 * singleton, so callers asking the container share one instance.
 */
#include "application/services/device_image_service.h"

#include "shared/ioc/service_provider.h"

namespace halvex::images {

std::string DeviceImageService::getDeviceImagePath(const std::string& pictureName) const {
  // The first piece is a std::string because two literals cannot be joined with +.
  return std::string("assets/profiles/") + "ui_profiles/device_images" + "/" + pictureName + ".png";
}

std::shared_ptr<DeviceImageService> DeviceImageServiceFactory::create(
    std::shared_ptr<app_configuration::AppConfigurationRepository> configuration) {
  return std::make_shared<DeviceImageService>(std::move(configuration));
}

void addDeviceImageService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<DeviceImageService>([](ioc::ServiceProvider& locator) {
    return DeviceImageServiceFactory::create(locator.get<app_configuration::AppConfigurationRepository>());
  });
}

}  // namespace halvex::images
