/*
 * Declares a service that maps a picture name to an asset path, a factory that hands it out in
 * shared ownership, and the function that registers it in a service collection.
 */
#pragma once
#include <memory>
#include <string>

#include "application/repositories/app_configuration_repository.h"

namespace halvex::ioc {
// A forward declaration is enough, as only a reference is used below; includers are spared the
// container's header.
class ServiceCollection;
}

namespace halvex::images {

// Names the delivered picture of a device type.
class DeviceImageService {
public:
  explicit DeviceImageService(std::shared_ptr<app_configuration::AppConfigurationRepository> configuration)
      : configuration_(std::move(configuration)) {}
  // "assets/profiles/ui_profiles/device_images/<name>.png", without checking that it exists.
  std::string getDeviceImagePath(const std::string& pictureName) const;

private:
  std::shared_ptr<app_configuration::AppConfigurationRepository> configuration_;
};

class DeviceImageServiceFactory {
public:
  static std::shared_ptr<DeviceImageService> create(
      std::shared_ptr<app_configuration::AppConfigurationRepository> configuration);
};

void addDeviceImageService(ioc::ServiceCollection& services);

}  // namespace halvex::images
