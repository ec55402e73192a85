#pragma once
#include <string>

#include <QCoro/QCoroTask>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/ui_profile/ui_profile.h"

namespace halvex {

// The delivered profiles a UI profile declares compatible (the Trivex check compares with them).
class CompatibleProfiles {
public:
  virtual ~CompatibleProfiles() = default;
  // The delivered device profile of that name; null when there is none.
  virtual QCoro::Task<DeviceProfilePtr> loadInternalDeviceProfile(std::string name) = 0;
  // The UI profile of that device profile, a generated default one when no document exists.
  virtual QCoro::Task<UiProfile> loadUiProfile(DeviceProfilePtr deviceProfile, std::string name) = 0;
};

}  // namespace halvex
