#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "device_communication/connectivity/usb/kpl_device_categories.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "domain/profiles/validation/device_profile_validator.h"

namespace halvex {
namespace {

// What the program ships must pass the checks it applies to external profiles; a delivered
// profile that fails them would never connect (the metadata reader needs the reserved names).
class DeliveredProfileValidation : public ::testing::TestWithParam<const char*> {};

TEST_P(DeliveredProfileValidation, HasNoViolations) {
  const std::string name = GetParam();
  std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles/" + name + ".xml");
  std::stringstream text;
  text << in.rdbuf();
  auto profile = loadDeviceProfileFromText(name, text.str(), DeviceProfileOrigin::assets);
  ASSERT_TRUE(profile.has_value()) << name;
  auto violations = ProfileValidator::validateDeviceProfile(*profile, &usb::KplDeviceCategories::isKplDeviceProfile);
  std::string all;
  for (auto& v : violations) all += v + "\n";
  EXPECT_TRUE(violations.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Assets, DeliveredProfileValidation,
                         ::testing::Values("PROFILE_DDV_01_000001", "PROFILE_DDV_01_000002", "PROFILE_DDV_02_000105",
                                           "PROFILE_DDV_03_000210", "PROFILE_DDV_04_0A01FF", "PROFILE_DDV_05_001234"));

}  // namespace
}  // namespace halvex
