#include <gtest/gtest.h>

#include "application/javascript/jshint_javascript_validator.h"
#include "application/profiles/ui_profile/yaml_parser.h"
#include "infrastructure/data_provider/device_profile_repository_impl.h"
#include "domain/profiles/validation/ui_profile_validator.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

using test::runTask;

QCoro::Task<bool> off() { co_return false; }
QCoro::Task<std::filesystem::path> noFolder() { co_return std::filesystem::path(); }
QCoro::Task<std::string> deliveredJsHint() {
  files::RootBundleAssetLoader loader;
  co_return co_await loader.loadAsset("assets/jshint.js");
}

// Every delivered device profile has a delivered UI profile, and each passes the checks the program
// makes of external profiles.
TEST(DeliveredUiProfiles, EveryDeviceProfileHasOneThatPassesValidation) {
  auto assets = std::make_shared<files::RootBundleAssetLoader>();
  auto models = std::make_shared<PartialModelRepositoryImpl>(assets, std::make_shared<files::FileAssetLoader>(), &noFolder);
  DeviceProfileRepositoryImpl deviceProfiles(&off, models);
  auto uiProfiles = UiProfileRepositoryImpl::deliveredOnly();
  JsHintJavaScriptValidator javaScript(&deliveredJsHint);

  const auto names = runTask(deviceProfiles.getInternalProfileNames());
  ASSERT_GE(names.size(), 3u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto deviceProfile = runTask(deviceProfiles.loadInternalProfile(name));
    ASSERT_TRUE(deviceProfile);
    const auto uiProfile = runTask(uiProfiles->loadInternalProfile(deviceProfile, name));
    ASSERT_TRUE(uiProfile) << "no delivered UI profile";
    EXPECT_FALSE(uiProfile->isGenerated());
    EXPECT_FALSE(uiProfile->parameters().empty());

    YamlParser parser(assets);
    const auto dto = runTask(parser.read(std::string(kUiProfilesAssetFolder) + "/" + name + ".yaml", ""));
    EXPECT_EQ(runTask(UiProfileDtoValidator(dto, *deviceProfile, javaScript).validate()), std::vector<std::string>{});
    EXPECT_EQ(runTask(ProfileValidator::validateUiProfile(*uiProfile, *deviceProfile, javaScript)), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace halvex
