#pragma once
#include <functional>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_profile.h"

namespace halvex {

// Whether a profile name belongs to the configurable actuator family.
using KplProfilePredicate = std::function<bool(const std::string& profileName)>;

// Checks a whole external device profile; violations are readable texts, "DeviceProfile violation - ...".
class DeviceProfileValidator {
public:
  DeviceProfileValidator(const DeviceProfile& profile, KplProfilePredicate isKplDeviceProfile)
      : profile_(profile), isKplDeviceProfile_(std::move(isKplDeviceProfile)) {}
  std::vector<std::string> validate();

private:
  void add(const std::string& text) { violations_.push_back("DeviceProfile violation - " + text); }
  void checkSpecialPurposeProperties();
  void checkNoSharedDeviceData(const DeviceProperty& examined);
  void checkSoftwareModuleVersions();
  void checkCloseNfcConnectionOnWrite();
  void checkDefaultValueLineBreaks();
  void checkUsbButNotNfc();
  void checkAccessControlProperties();

  const DeviceProfile& profile_;
  KplProfilePredicate isKplDeviceProfile_;
  std::vector<std::string> violations_;
};

// Checks one data point; each check appends to violations(),
// "DevicePropertyValidator violation - <text> (in device property <name>)".
class DevicePropertyValidator {
public:
  explicit DevicePropertyValidator(const DeviceProperty& property) : property_(property) {}
  void checkReservedNames();
  void checkFixedBinaryLengths();
  void checkDefaultValue();
  void checkCloudUploadType();
  void checkSoftwareModuleVersionKey();
  void checkNfcChipSilenceTrigger();
  void checkPeekAndPoke();
  void checkInterfaceAccess();
  // The eight checks in the order the profile validation runs them.
  void checkAll();
  const std::vector<std::string>& violations() const { return violations_; }

private:
  void add(const std::string& text);
  const DeviceProperty& property_;
  std::vector<std::string> violations_;
};

namespace ProfileValidator {
// The profile's violations, then each data point's in profile order; empty means valid.
std::vector<std::string> validateDeviceProfile(const DeviceProfile& profile, const KplProfilePredicate& isKplDeviceProfile);
}  // namespace ProfileValidator

}  // namespace halvex
