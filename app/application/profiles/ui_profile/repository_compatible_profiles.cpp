/*
 * Passes the two loads of CompatibleProfiles on to the device and UI profile repositories and
 * registers the pair as a singleton. Results come back unchanged, and an exception from a
 * repository's task goes on to the caller through co_await.
 */
#include "application/profiles/ui_profile/repository_compatible_profiles.h"

#include "shared/ioc/service_provider.h"

namespace halvex {

QCoro::Task<DeviceProfilePtr> RepositoryCompatibleProfiles::loadInternalDeviceProfile(std::string name) {
  auto task = deviceProfiles_->loadInternalProfile(std::move(name));
  DeviceProfilePtr profile = co_await std::move(task);
  co_return profile;
}

QCoro::Task<UiProfile> RepositoryCompatibleProfiles::loadUiProfile(DeviceProfilePtr deviceProfile, std::string name) {
  auto task = uiProfiles_->load(std::move(deviceProfile), std::move(name));
  UiProfile profile = co_await std::move(task);
  co_return profile;
}

void addCompatibleProfiles(ioc::ServiceCollection& services) {
  // Both repositories are fetched only when this factory runs, not at registration.
  services.addSingletonFactoryWithDependencies<CompatibleProfiles>([](ioc::ServiceProvider& locator) {
    return std::make_shared<RepositoryCompatibleProfiles>(locator.get<DeviceProfileRepository>(),
                                                          locator.get<UiProfileRepository>());
  });
}

}  // namespace halvex
