/*
 * Serves device profiles to tests by parsing the XML assets of the source tree, with an optional
 * change to the text in between. Internal loads take the same path as load(), while external
 * profiles are never found.
 */
#pragma once
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "application/repositories/device_profile_repository.h"
#include "domain/profiles/device_profile/device_profile_loader.h"

namespace halvex::test {

// The delivered device profiles, read from the source tree on every load; a test may change the
// text of a profile before it is read.
class AssetDeviceProfiles final : public DeviceProfileRepository {
public:
  using Patch = std::function<void(const std::string& name, std::string& text)>;
  AssetDeviceProfiles() = default;
  explicit AssetDeviceProfiles(Patch patch) : patch_(std::move(patch)) {}

  QCoro::Task<DeviceProfilePtr> load(std::string name) override {
    std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles/" + name + ".xml");
    // A name without a file gives a null profile, not an error.
    if (!in) co_return DeviceProfilePtr();
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    // The patch edits the text in memory, so the asset itself stays unchanged and the next load
    // starts from the file again.
    if (patch_) patch_(name, text);
    auto profile = loadDeviceProfileFromText(name, text, DeviceProfileOrigin::assets);
    co_return profile ? std::make_shared<const DeviceProfile>(*profile) : DeviceProfilePtr();
  }
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override { return load(std::move(name)); }
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  // The list is empty even though load() finds profiles by name, so a caller cannot discover them
  // through it.
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return std::vector<std::string>{}; }
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}

private:
  Patch patch_;
};

}  // namespace halvex::test
