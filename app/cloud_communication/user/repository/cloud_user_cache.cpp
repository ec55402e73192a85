/*
 * Registers the services the outboxes need to reach the cloud: the cached user, the upload policy
 * and the device repository, each as a singleton.
 */
#include "cloud_communication/user/repository/cloud_user_cache.h"

#include "application/device_data/cloud_device_uploads.h"
#include "cloud_communication/jobs/cloud_upload_policy_impl.h"

namespace halvex::cloud {

ioc::ServiceCollection& addOutboxCloudServices(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<device_data::CloudUserCache>([](ioc::ServiceProvider& locator) {
    return std::make_shared<CachedCloudUser>(locator.get<HalvexCloudUserRepository>());
  });
  services.addSingletonFactory<CloudUploadPolicy>([] { return std::make_shared<GuardedCloudUploadPolicy>(); });
  // Two interfaces share the name CloudDeviceRepository; the device_data one is served by an
  // adapter built over the cloud one.
  return services.addSingletonFactoryWithDependencies<device_data::CloudDeviceRepository>([](ioc::ServiceProvider& locator) {
    return std::make_shared<device_data::CloudDeviceUploads>(locator.get<cloud::CloudDeviceRepository>());
  });
}

}  // namespace halvex::cloud
