/*
 * Tests how the cubit chooses between a stored maintenance notice and what the service reports.
 * The notice and the time since live are kept in the repository, so storing them and then calling
 * start() plays a restart. A manual clock holds the current time still, which makes ages exact and
 * lets stored times be compared for equality. A known status replaces the notice whatever its age;
 * an unknown one clears it only once it is 24 hours old.
 */
#include <gtest/gtest.h>

#include "infrastructure/data_provider/maintenance_notification_repository.h"
#include "shared/async/clock.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "ui/maintenance_notification/maintenance_notification_cubit.h"
#include "ui_gallery/shell_stand_ins.h"

namespace halvex::ui {
namespace {

using cloud::CloudStatus;
using namespace std::chrono_literals;

const std::string kDefaultPage = "https://status.example.com/";
const std::string kIncidentPage = "https://status.example.com/incidents/7";

class MaintenanceNotificationCubitTest : public test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) { settings::addMaintenanceNotificationRepository(s); });
    repository = ioc::serviceLocator()->get<settings::MaintenanceNotificationRepository>();
  }
  std::shared_ptr<MaintenanceNotificationCubit> start() {
    auto cubit = std::make_shared<MaintenanceNotificationCubit>(repository, service, kDefaultPage);
    // Run to its end, so that a stored notice is already in the state when a test gets the cubit.
    test::runTask(cubit->setupListener());
    return cubit;
  }
  // A notice as an earlier run left it, received `age` ago.
  void givenStoredNotice(CloudStatus status, std::chrono::minutes age) {
    test::runTask(repository->setMaintenanceNotification({status, kIncidentPage}));
    test::runTask(repository->setTimeSinceLive(clock.now() - age));
  }

  ManualClock clock{std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000))};
  // In place before SetUp() runs, and declared after the clock it refers to so that it is
  // destroyed first.
  ScopedClockOverride clockOverride{clock};
  std::shared_ptr<settings::MaintenanceNotificationRepository> repository;
  std::shared_ptr<stand_ins::MaintenanceService> service = std::make_shared<stand_ins::MaintenanceService>();
};

TEST_F(MaintenanceNotificationCubitTest, AFirstStartStoresItsTimeAndShowsNoNotice) {
  auto cubit = start();
  EXPECT_EQ(cubit->state(), (MaintenanceNotificationState{CloudStatus::up, kDefaultPage}));
  EXPECT_EQ(test::runTask(repository->getTimeSinceLive()), clock.now());
  EXPECT_EQ(service->initialized, 1);
  cubit->close();
  EXPECT_EQ(service->disposed, 1);
}

TEST_F(MaintenanceNotificationCubitTest, UnknownReportsKeepANoticeForTwentyFourWholeHours) {
  struct Row {
    std::chrono::minutes age;
    CloudStatus expected;
  };
  // The limit itself counts as expired: at 1439 minutes the notice stays, at 1440 it is cleared.
  const Row rows[] = {{23h + 59min, CloudStatus::currentMaintenance}, {24h, CloudStatus::up}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.age.count());
    givenStoredNotice(CloudStatus::currentMaintenance, row.age);
    auto cubit = start();
    EXPECT_EQ(cubit->state().status, CloudStatus::currentMaintenance);  // shown at once after a restart
    service->report(CloudStatus::unknown, kDefaultPage);
    // In the first row the awaited status is already there, so the wait below returns at once. The
    // drains around it give a wrong clearing the chance to show.
    test::drainEvents();
    ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().status == row.expected; }, 2s));
    test::drainEvents();
    const auto stored = test::runTask(repository->getMaintenanceNotification());
    EXPECT_EQ(stored->status, row.expected);
    if (row.expected == CloudStatus::up) {
      // Clearing the notice also restarts the time since live and puts the default page back.
      EXPECT_EQ(test::runTask(repository->getTimeSinceLive()), clock.now());
      EXPECT_EQ(cubit->state().statusPageUrl, kDefaultPage);
    }
    // The rows share the service and the repository, so a cubit left open would react to the next
    // row's report too.
    cubit->close();
  }
}

TEST_F(MaintenanceNotificationCubitTest, ARealStatusReplacesTheNoticeWhateverItsAge) {
  givenStoredNotice(CloudStatus::incident, 1min);
  auto cubit = start();
  EXPECT_EQ(cubit->state(), (MaintenanceNotificationState{CloudStatus::incident, kIncidentPage}));
  // Moves the time on, so the value expected below differs from the stored one and from the time
  // at start.
  clock.advance(5min);
  service->report(CloudStatus::up, kDefaultPage);
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().status == CloudStatus::up; }, 2s));
  EXPECT_EQ(test::runTask(repository->getTimeSinceLive()), clock.now());
}

TEST_F(MaintenanceNotificationCubitTest, TheStatusPageOpensOnlyOverHttps) {
  auto launcher = std::make_shared<stand_ins::UrlLauncher>();
  auto cubit = start();
  for (const std::string& page : std::vector<std::string>{"http://status.example.com/", "file:///etc/passwd",
                                                             "javascript:alert(1)", kIncidentPage}) {
    service->report(CloudStatus::incident, page);
    // Each address reaches the state whatever its scheme; it is judged only on opening, and of the
    // four just the https page gets to the launcher.
    ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().statusPageUrl == page; }, 2s));
    test::runTask(cubit->openStatusPage(launcher));
  }
  EXPECT_EQ(launcher->opened, std::vector<std::string>{kIncidentPage});
}

TEST_F(MaintenanceNotificationCubitTest, ReportsAfterCloseChangeNothing) {
  auto cubit = start();
  cubit->close();
  service->report(CloudStatus::incident, kIncidentPage);
  test::drainEvents();
  EXPECT_EQ(cubit->state().status, CloudStatus::up);
  // Neither the report after close() nor the first start may leave a notice in the repository.
  EXPECT_FALSE(test::runTask(repository->getMaintenanceNotification()).has_value());
}

}  // namespace
}  // namespace halvex::ui
