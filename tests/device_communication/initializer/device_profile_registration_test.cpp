/*
 * Checks that the registered profile repository switches between a shipped profile and an external
 * one of the same name. The test writes an altered copy of a shipped profile into the external
 * folder, loads and announces it, then turns on the debug settings one after the other. The same
 * repository object is asked after each step, so it has to follow the settings as they change.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "application/initializer/configure_services.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "device_communication/initializer/configure_services.h"
#include "infrastructure/data_provider/device_profile_repository_impl.h"
#include "infrastructure/initializer/configure_services.h"
#include "shared/storage/storage_path_provider.h"
#include "shared/assets/assets_directory.h"
#include "shared/initializer/configure_services.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex {
namespace {

// The registered repository follows the real debug settings and reads the real external folder.
TEST(DeviceProfileRegistration, ExternalProfileTakesOverWithTheDebugSettings) {
  test::TempHome home;
  // The shipped profiles are read from the source tree instead of an installed location.
  setAssetsDirectoryOverride(std::filesystem::path(HALVEX_SOURCE_DIR) / "assets");
  ioc::ServiceCollection services;
  shared::configureServices(services);
  application::configureServices(services);
  infrastructure::configureServices(services);
  device_communication::configureServices(services);
  auto locator = services.buildServiceLocator();
  ioc::setServiceLocator(locator);

  const std::string name = "PROFILE_DDV_02_000105";
  auto paths = locator->get<storage::StoragePathProvider>();
  const auto external = test::runTask(paths->getExternalProfilesDirectory());
  {
    std::ifstream delivered(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles/" + name + ".xml");
    std::string text{std::istreambuf_iterator<char>(delivered), {}};
    // The 16 characters of the id are replaced by a longer id, which later tells the two profiles
    // apart. If the shipped file could not be read, find returns npos and replace throws, so the
    // test cannot go on with an empty profile.
    text.replace(text.find("NfcVavController"), 16, "NfcVavControllerX");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the repository reads it.
    std::ofstream(external / (name + ".xml")) << text;
  }

  auto repository = locator->get<DeviceProfileRepository>();
  auto externalProfile = test::runTask(repository->loadExternalProfile(name));
  ASSERT_TRUE(externalProfile);
  // Announcing the external profile is not enough: load still returns the shipped one.
  repository->setValidExternalDeviceProfiles({{name, externalProfile}});
  EXPECT_EQ(test::runTask(repository->load(name))->dataProfile().id, "NfcVavController");

  auto debug = locator->get<settings::DebugSettingsService>();
  // Both switches are needed. With external loading on but debug mode off, the shipped profile
  // stays in use.
  test::runTask(debug->setLoadExternalProfiles(true));
  EXPECT_EQ(test::runTask(repository->load(name))->dataProfile().id, "NfcVavController") << "debug mode off";
  test::runTask(debug->setDebugMode(true));
  EXPECT_EQ(test::runTask(repository->load(name))->dataProfile().id, "NfcVavControllerX");
  EXPECT_EQ(test::runTask(repository->load(name))->deviceProfileOrigin(), DeviceProfileOrigin::externalStorage);

  ioc::setServiceLocator(nullptr);
  // The override is global, like the locator, and must not leak into other tests.
  setAssetsDirectoryOverride(std::nullopt);
}

}  // namespace
}  // namespace halvex
