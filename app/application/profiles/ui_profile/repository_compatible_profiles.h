#pragma once
#include <memory>
#include <string>

#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/repositories/device_profile_repository.h"
#include "domain/profiles/validation/compatible_profiles.h"

namespace halvex {

namespace ioc {
class ServiceCollection;
}

// Compatible profiles from the program's repositories: delivered device profiles only, and the UI
// profile the repository gives for each.
class RepositoryCompatibleProfiles final : public CompatibleProfiles {
public:
  RepositoryCompatibleProfiles(std::shared_ptr<DeviceProfileRepository> deviceProfiles,
                               std::shared_ptr<UiProfileRepository> uiProfiles)
      : deviceProfiles_(std::move(deviceProfiles)), uiProfiles_(std::move(uiProfiles)) {}

  QCoro::Task<DeviceProfilePtr> loadInternalDeviceProfile(std::string name) override;
  QCoro::Task<UiProfile> loadUiProfile(DeviceProfilePtr deviceProfile, std::string name) override;

private:
  std::shared_ptr<DeviceProfileRepository> deviceProfiles_;
  std::shared_ptr<UiProfileRepository> uiProfiles_;
};

// Registers CompatibleProfiles over the registered repositories.
void addCompatibleProfiles(ioc::ServiceCollection& services);

}  // namespace halvex
