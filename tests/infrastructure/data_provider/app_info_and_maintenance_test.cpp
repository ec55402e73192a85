/*
 * Checks what the app information and maintenance repositories keep in the settings file from one
 * program start to the next, and how the display name is put together. A test writes through one
 * run, calls startRun() and reads through a repository fetched afterwards, so the value must have
 * come from the file. Stored content is planted with givenFile() before startRun(), and
 * fileContent() shows the raw JSON keys.
 */
#include <gtest/gtest.h>

#include "infrastructure/data_provider/app_info_repository.h"
#include "infrastructure/data_provider/maintenance_notification_repository.h"
#include "shared/env/shared_env.h"
#include "shared/exceptions/state_error.h"
#include "infrastructure/platform/app_information_provider_impl.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"

namespace halvex::settings {
namespace {

using test::runTask;

class AppInfoAndMaintenanceTest : public test::SettingsFixture {
protected:
  // One start of the program: a fresh locator reads the settings file anew.
  void startRun() {
    buildLocator([](ioc::ServiceCollection& s) {
      addAppInfoRepository(s);
      addMaintenanceNotificationRepository(s);
    });
  }
  // Fetched from the current locator on each call. A pointer kept from before startRun() still
  // belongs to the earlier run.
  std::shared_ptr<AppInfoRepository> appInfo() { return ioc::serviceLocator()->get<AppInfoRepository>(); }
  std::shared_ptr<MaintenanceNotificationRepository> maintenance() {
    return ioc::serviceLocator()->get<MaintenanceNotificationRepository>();
  }
};

TEST_F(AppInfoAndMaintenanceTest, AppVersionIsRememberedAcrossRuns) {
  startRun();
  auto first = appInfo();
  // Has to come before getCurrentAppVersion(), which throws a StateError until it has run. The
  // persisted version needs no such step, as the second run below shows.
  runTask(first->initialize());
  EXPECT_EQ(runTask(first->getPersistedAppVersion()), std::nullopt);  // first run
  EXPECT_EQ(first->getCurrentAppVersion(), env::SharedEnv::appVersion());
  runTask(first->persistAppVersion(first->getCurrentAppVersion()));

  startRun();  // the next start of the program
  EXPECT_EQ(runTask(appInfo()->getPersistedAppVersion()), env::SharedEnv::appVersion());
  EXPECT_EQ(fileContent()["halvexAppVersionKey"], env::SharedEnv::appVersion());
}

TEST_F(AppInfoAndMaintenanceTest, NameAndVersionNeedInitializeAndAnUnreadableVersionIsNothing) {
  startRun();
  auto repository = appInfo();
  // Both getters have the same signature, so one loop can call them through member pointers.
  for (auto read : {&AppInfoRepository::getAppName, &AppInfoRepository::getCurrentAppVersion}) {
    try {
      ((*repository).*read)();
      ADD_FAILURE() << "expected a state error";
    } catch (const StateError& e) {
      EXPECT_STREQ(e.what(), "AppInfoRepositoryImpl has not been initialized. Call initialize() first.");
    }
  }
  // A number where text belongs is treated like a missing version and does not throw.
  givenFile({{"halvexAppVersionKey", 5}});
  startRun();
  EXPECT_EQ(runTask(appInfo()->getPersistedAppVersion()), std::nullopt);
}

TEST_F(AppInfoAndMaintenanceTest, MaintenanceNoticeRoundTripsAndIncompleteNoticesAreNothing) {
  startRun();
  // The query part checks that an address comes back whole, with its ? and & intact.
  cloud::MaintenanceNotification notice{cloud::CloudStatus::upcomingMaintenance,
                                        "https://status.example.com/incidents/42?lang=de&view=full"};
  runTask(maintenance()->setMaintenanceNotification(notice));
  EXPECT_EQ(fileContent()["CLOUD_STATUS_KEY"], "UPCOMING_MAINTENANCE");
  startRun();
  EXPECT_EQ(runTask(maintenance()->getMaintenanceNotification()), notice);

  // The first two lack one of the keys. The last two have both, but their status text does not
  // yield a notice, so a valid address alone is not enough.
  for (auto& stored : {nlohmann::json{{"CLOUD_STATUS_KEY", "UPCOMING_MAINTENANCE"}},
                       nlohmann::json{{"MAINTENANCE_URL_KEY", "https://status.example.com"}},
                       nlohmann::json{{"CLOUD_STATUS_KEY", "MAINTENANCE"}, {"MAINTENANCE_URL_KEY", "https://s.example.com"}},
                       nlohmann::json{{"CLOUD_STATUS_KEY", "up"}, {"MAINTENANCE_URL_KEY", "https://s.example.com"}}}) {
    SCOPED_TRACE(stored.dump());
    givenFile(stored);
    startRun();
    EXPECT_EQ(runTask(maintenance()->getMaintenanceNotification()), std::nullopt);
  }
}

TEST_F(AppInfoAndMaintenanceTest, RefreshTimeIsStoredAsIsoUtcWithZ) {
  startRun();
  using namespace std::chrono;
  // The 250 milliseconds would expose a format that stops at whole seconds.
  auto time = sys_days{year{2026} / 12 / 17} + hours{9} + minutes{5} + seconds{7} + milliseconds{250};
  EXPECT_EQ(runTask(maintenance()->getTimeSinceLive()), std::nullopt);
  runTask(maintenance()->setTimeSinceLive(time));
  EXPECT_EQ(fileContent()["TIME_TO_LIVE"], "2026-12-17T09:05:07.250Z");
  startRun();
  EXPECT_EQ(runTask(maintenance()->getTimeSinceLive()), time);
  givenFile({{"TIME_TO_LIVE", "yesterday"}});
  startRun();
  // Unlike an unreadable version or notice, an unreadable time is an error and not an empty
  // result.
  EXPECT_ANY_THROW(runTask(maintenance()->getTimeSinceLive()));
}

TEST_F(AppInfoAndMaintenanceTest, DisplayNameCarriesTheBuildInformationOutsideReleaseAgainstProduction) {
  startRun();
  runTask(appInfo()->initialize());
  struct Case {
    env::AppKind kind;
    env::HalvexCloudTarget target;
    std::string suffix;
  };
  // The cloud target comes before the kind of build, and prod and release add nothing: uat with
  // dev gives "Halvex Ovrella UAT Dev", prod with release the bare name.
  for (auto& c : std::vector<Case>{{env::AppKind::release, env::HalvexCloudTarget::prod, ""},
                                   {env::AppKind::release, env::HalvexCloudTarget::uat, " UAT"},
                                   {env::AppKind::preview, env::HalvexCloudTarget::prod, " Preview"},
                                   {env::AppKind::dev, env::HalvexCloudTarget::uat, " UAT Dev"}}) {
    EXPECT_EQ(platform_information::AppInformationProviderFactory::create(c.kind, c.target)->appDisplayName(),
              "Halvex Ovrella" + c.suffix);
  }
  EXPECT_FALSE(platform_information::AppInformationProviderFactory::create()->isRunningWithIdentity());
}

}  // namespace
}  // namespace halvex::settings
