#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/ui_profile/dto/ui_profile_dto.h"
#include "domain/profiles/ui_profile/ui_profile.h"
#include "shared/async/stream.h"

namespace halvex {

using UiProfileMap = std::map<std::string, std::shared_ptr<const UiProfile>>;

// Where the program gets the UI profile of a device type: delivered documents (cached), the
// external ones that passed validation, or a profile generated from the device profile.
class UiProfileRepository {
public:
  virtual ~UiProfileRepository() = default;
  // Never fails for a missing document (the default profile then); a document that cannot be read
  // fails with its reading error.
  virtual QCoro::Task<UiProfile> load(DeviceProfilePtr deviceProfile, std::string name) = 0;
  virtual QCoro::Task<std::optional<UiProfile>> loadInternalProfile(DeviceProfilePtr deviceProfile, std::string name) = 0;
  virtual QCoro::Task<std::optional<UiProfile>> loadExternalProfile(DeviceProfilePtr deviceProfile, std::string name) = 0;
  virtual QCoro::Task<std::optional<UiProfileDto>> loadExternalProfileDto(std::string name) = 0;
  virtual void setValidExternalUiProfiles(UiProfileMap profiles) = 0;
  // A new listener gets the current set about 100 ms after it subscribes, then every change.
  virtual Stream<UiProfileMap> validExternalUiProfilesChangedStream() = 0;
};

// The file of a profile name: the name itself when it ends with ".yaml", else name + ".yaml".
std::string uiProfileFileName(const std::string& name);

inline constexpr const char* kUiProfilesAssetFolder = "assets/profiles/ui_profiles";

}  // namespace halvex
