#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "application/repositories/device_profile_repository.h"
#include "domain/profiles/device_profile/device_profile_loader.h"

namespace halvex::test {

// The delivered device profiles, read from the source tree on every load.
class AssetDeviceProfiles final : public DeviceProfileRepository {
public:
  QCoro::Task<DeviceProfilePtr> load(std::string name) override {
    std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles/" + name + ".xml");
    if (!in) co_return DeviceProfilePtr();
    std::stringstream text;
    text << in.rdbuf();
    auto profile = loadDeviceProfileFromText(name, text.str(), DeviceProfileOrigin::assets);
    co_return profile ? std::make_shared<const DeviceProfile>(*profile) : DeviceProfilePtr();
  }
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override { return load(std::move(name)); }
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return std::vector<std::string>{}; }
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}
};

}  // namespace halvex::test
