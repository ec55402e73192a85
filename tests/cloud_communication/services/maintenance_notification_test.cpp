/*
 * Runs the maintenance notification service against a fake cloud and collects what it publishes
 * while it keeps polling. The tests change the cloud's status, the connectivity or the cloud
 * setting in mid-run, then process events until the matching notification arrives. A poll may
 * already be under way when something changes, so they wait for a condition or allow one late
 * message instead of expecting an exact sequence.
 */
#include <gtest/gtest.h>

#include "application/env/env.h"
#include "cloud_communication/cloud_fixture.h"
#include "cloud_communication/maintenance/maintenance_notification_service_impl.h"
#include "shared/logging/logger_context.h"

namespace halvex::cloud {
namespace {

using fake_cloud::Failure;
using fake_cloud::Reply;
using test::runTask;

class MaintenanceNotificationTest : public test::CloudFixture {
protected:
  // Atomic, so the test can flip it while the service is running.
  struct Online final : InternetConnectionServices {
    QCoro::Task<bool> isConnected() override { co_return online.load(); }
    std::atomic<bool> online{true};
  };

  // Subscribes before `initialize()`, so the first message is not missed. A status that the first
  // poll should see has to be set on the cloud before this call.
  void start() {
    runTask([]() -> QCoro::Task<void> { co_await logging::LoggerContextInstance::asyncInitializationDone(); }());
    service = std::make_unique<MaintenanceNotificationServiceImpl>(
        ioc::serviceLocator()->get<settings::GeneralSettingsServices>(), std::make_shared<CloudCommunicationGuard>(),
        internet, std::chrono::milliseconds(150));
    subscription = service->maintenanceNotificationStreamSubscription([this](const MaintenanceNotificationMessage& m) {
      // The message is a variant; whatever is not a notification is only counted.
      if (auto* n = std::get_if<MaintenanceNotification>(&m)) notifications.push_back(*n);
      else initials++;
    });
    runTask(service->initialize());
  }
  // Waits for `count` more notifications and answers the last one.
  MaintenanceNotification next(size_t count = 1) {
    // Counts from the present size, so notifications already received do not satisfy the wait.
    // After a timeout with nothing received it returns a default value, as `back()` on an empty
    // vector is undefined.
    const size_t target = notifications.size() + count;
    EXPECT_TRUE(test::processEventsUntil([&] { return notifications.size() >= target; }));
    return notifications.empty() ? MaintenanceNotification{} : notifications.back();
  }
  // Cancels first, since the listener writes to members of this fixture. The service is null when
  // a test never called `start()`.
  void TearDown() override {
    subscription.cancel();
    if (service) service->dispose();
  }

  std::shared_ptr<Online> internet = std::make_shared<Online>();
  std::unique_ptr<MaintenanceNotificationServiceImpl> service;
  Subscription subscription;
  std::vector<MaintenanceNotification> notifications;
  int initials = 0;
};

TEST_F(MaintenanceNotificationTest, StatusesFromTheCloudOfflineAndTheirPages) {
  const std::string defaultPage = env::HalvexUrls::cloudMaintenanceStatusUrl();
  cloud.setCloudStatus({{"status", "INCIDENT"}});
  start();
  // The answer had no url, so the default page stands in.
  EXPECT_EQ(next(), (MaintenanceNotification{CloudStatus::incident, defaultPage}));
  EXPECT_EQ(initials, 1);

  cloud.setCloudStatus({{"status", "CURRENT_MAINTENANCE"}, {"url", "https://status.example/maintenance"}});
  // Waits for the status and not for the next message, because a poll already under way may still
  // report the incident.
  EXPECT_TRUE(test::processEventsUntil([&] {
    return !notifications.empty() && notifications.back().status == CloudStatus::currentMaintenance;
  }));
  EXPECT_EQ(notifications.back().statusPageUrl, "https://status.example/maintenance");

  // A page that is not https is not offered.
  cloud.setCloudStatus({{"status", "UPCOMING_MAINTENANCE"}, {"url", "http://status.example/x"}});
  EXPECT_TRUE(test::processEventsUntil([&] {
    return !notifications.empty() && notifications.back().status == CloudStatus::upcomingMaintenance;
  }));
  EXPECT_EQ(notifications.back().statusPageUrl, defaultPage);

  internet->online = false;
  EXPECT_TRUE(test::processEventsUntil(
      [&] { return !notifications.empty() && notifications.back().status == CloudStatus::unknown; }));
  internet->online = true;

  // A server failure is unknown; an unreadable answer is logged and sends nothing.
  cloud.fail("GET", "/api/base/v1/cloudstatus", Failure::withStatus(500).always());
  cloud.setCloudStatus({{"status", "UP"}});
  // The offline step already left unknown as the last status, so that alone would prove nothing.
  // The request count, taken from the start of the test, makes the wait last until polls have
  // reached the cloud again.
  EXPECT_TRUE(test::processEventsUntil([&] {
    return cloud.requests("GET", "/api/base/v1/cloudstatus").size() > 8 && notifications.back().status == CloudStatus::unknown;
  }));
  cloud.clearFailures();
  cloud.setCloudStatus({{"status", "SOMETHING_ELSE"}});
  // Three more polls follow but at most one more notification, so the unreadable status can't have
  // been published each time.
  const size_t before = notifications.size();
  const size_t polls = cloud.requests("GET", "/api/base/v1/cloudstatus").size();
  EXPECT_TRUE(test::processEventsUntil([&] { return cloud.requests("GET", "/api/base/v1/cloudstatus").size() >= polls + 3; }));
  EXPECT_LE(notifications.size(), before + 1);  // at most a poll that was already under way
}

TEST_F(MaintenanceNotificationTest, SwitchingTheCloudOffReportsUpAndStopsAsking) {
  start();
  next();
  runTask(ioc::serviceLocator()->get<settings::GeneralSettingsServices>()->setCloudConnectionEnabled(false));
  EXPECT_EQ(next().status, CloudStatus::up);
  // The condition is never true, so this simply processes events for 200 ms before the polls are
  // counted.
  test::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));  // one poll in flight may finish
  const size_t polls = cloud.requests("GET", "/api/base/v1/cloudstatus").size();
  // Three further notifications arrive while the request count stands still: up is now reported
  // without asking the cloud.
  const auto later = next(3);
  EXPECT_EQ(later.status, CloudStatus::up);
  EXPECT_EQ(cloud.requests("GET", "/api/base/v1/cloudstatus").size(), polls);
}

}  // namespace
}  // namespace halvex::cloud
