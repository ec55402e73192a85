#pragma once
#include <map>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/profiles/device_profile/device_profile.h"

namespace halvex {

// The device profiles of the program: built-in files, and with the debug setting on, the
// validated files of the external profiles folder. Every load parses the file again. A null
// profile means none.
class DeviceProfileRepository {
public:
  virtual ~DeviceProfileRepository() = default;
  virtual QCoro::Task<DeviceProfilePtr> load(std::string name) = 0;
  virtual QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) = 0;
  // Not validated here: the external-profile validation checks it and hands valid ones back.
  virtual QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string name) = 0;
  virtual QCoro::Task<std::vector<std::string>> getInternalProfileNames() = 0;
  virtual void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr> profiles) = 0;
};

}  // namespace halvex
