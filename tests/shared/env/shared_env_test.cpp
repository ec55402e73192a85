/*
 * Checks how environment names turn into enum values and display texts, and how the redirect links
 * are put together. The link checks read the backend base URL from Env at run time and build their
 * expected texts on it, so they don't tie the tests to one host.
 */
#include "shared/env/shared_env.h"

#include <gtest/gtest.h>

#include "application/env/env.h"

namespace halvex::env {
namespace {

TEST(SharedEnvTest, CloudTargetIdentifiers) {
  struct Case {
    std::string identifier;
    std::optional<HalvexCloudTarget> target;
  };
  // Letter case is ignored but blanks are not trimmed: "Uat" is found, " prod" is not.
  for (const auto& c : {Case{"PROD", HalvexCloudTarget::prod}, Case{"prod", HalvexCloudTarget::prod},
                        Case{"Uat", HalvexCloudTarget::uat}, Case{"staging", std::nullopt}, Case{"", std::nullopt},
                        Case{" prod", std::nullopt}})
    EXPECT_EQ(SharedEnv::cloudTargetFromIdentifier(c.identifier), c.target) << c.identifier;
  // When the configured identifier names no target, the expected value falls back to uat.
  EXPECT_EQ(SharedEnv::cloudTarget(),
            SharedEnv::cloudTargetFromIdentifier(SharedEnv::cloudTargetIdentifier()).value_or(HalvexCloudTarget::uat));
}

TEST(SharedEnvTest, DisplayTexts) {
  EXPECT_EQ(appKindDisplayText(AppKind::release), "");
  EXPECT_EQ(appKindDisplayText(AppKind::preview), "Preview");
  EXPECT_EQ(appKindDisplayText(AppKind::dev), "Dev");
  EXPECT_EQ(cloudTargetDisplayText(HalvexCloudTarget::prod), "");
  EXPECT_EQ(cloudTargetDisplayText(HalvexCloudTarget::uat), "UAT");
  for (auto kind : {AppKind::release, AppKind::preview, AppKind::dev}) EXPECT_EQ(appKindFromName(appKindName(kind)), kind);
  // Unlike the cloud identifiers, these names are case-sensitive.
  EXPECT_EQ(appKindFromName("Release"), std::nullopt);
}

TEST(HalvexUrlsTest, LinksBuildOnTheBackendBase) {
  const auto base = Env::corvanBffBaseUrl();
  // With start position 0, rfind can match only at the very beginning, which makes this a prefix
  // check.
  EXPECT_EQ(base.rfind("https://", 0), 0u);
  EXPECT_EQ(HalvexUrls::redirectVudActivationUrl("de"), base + "/redirect/vud-documentation?lang=de");
  EXPECT_EQ(HalvexUrls::redirectDeleteAccountUrl(), base + "/redirect/delete-account");
  EXPECT_EQ(HalvexUrls::redirectAccountSettingsUrl(), base + "/redirect/account-settings");
  EXPECT_EQ(HalvexUrls::windowVersionUpdateUrl(), base + "/redirect/download-app/windows");
}

}  // namespace
}  // namespace halvex::env
