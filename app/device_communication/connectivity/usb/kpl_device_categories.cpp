/*
 * Holds a fixed table that maps serial numbers to actuator categories, each with its profile and
 * type reader. The table is built on first use and searched from the top, so its order decides
 * when several predicates accept the same number.
 */
#include "device_communication/connectivity/usb/kpl_device_categories.h"

#include <algorithm>
#include <initializer_list>

namespace halvex::usb::KplDeviceCategories {
namespace {

std::function<bool(const SerialNumber&)> familyAndGroup7(int familyCategory, std::initializer_list<int> group7) {
  // The array behind an initializer_list ends with the calling expression, so the values are
  // copied into a vector that the returned function owns.
  std::vector<int> accepted(group7);
  return [familyCategory, accepted](const SerialNumber& s) {
    return s.familyCategory() == familyCategory &&
           std::find(accepted.begin(), accepted.end(), int(s.group7() & 0xFF)) != accepted.end();
  };
}

std::shared_ptr<const DeviceTypeReader> peek(int64_t address, int length) {
  return std::make_shared<QvPeekDeviceTypeReader>(address, length);
}

}  // namespace

const std::vector<KplDeviceCategory>& all() {
  // Family category 2 with group 80 fails damperActuator's list and, if fixedTypeActuator has not
  // taken it, falls to damperActuatorAlternate, whose reader uses 0xFB30 instead of 0xFA68.
  static const std::vector<KplDeviceCategory> categories{
      {"ddvProfileActuator", "PROFILE_DDV_01_000001", familyAndGroup7(8, {158}), peek(0xFA68, 22)},
      {"fixedTypeActuator", "KCAT_1", [](const SerialNumber& s) { return (s.familyGroup() & 0xFF) == 9; },
       std::make_shared<PredefinedDeviceType>("KTR-Actuator")},
      {"damperActuator", "KCAT_2", familyAndGroup7(2, {140, 141, 142, 143, 155, 156, 154}), peek(0xFA68, 22)},
      {"linearValveActuator", "KCAT_3", familyAndGroup7(3, {145}), peek(0xFA68, 22)},
      {"variableAirVolume", "KCAT_4", familyAndGroup7(8, {157}), peek(0xFA68, 22)},
      {"variableAirVolumeAlternate", "KCAT_5", familyAndGroup7(8, {160}), peek(0xC353, 22)},
      {"damperActuatorAlternate", "KCAT_6", familyAndGroup7(2, {80, 87}), peek(0xFB30, 16)},
  };
  return categories;
}

std::optional<KplDeviceCategory> getCategory(const SerialNumber& serialNumber) {
  // The result is a copy, but its type reader is shared with the table.
  for (const auto& category : all())
    if (category.matches(serialNumber)) return category;
  return std::nullopt;
}

bool isKplDeviceProfile(const std::string& deviceProfileName) {
  return std::any_of(all().begin(), all().end(),
                     [&](const KplDeviceCategory& c) { return c.deviceProfile == deviceProfileName; });
}

}  // namespace halvex::usb::KplDeviceCategories
