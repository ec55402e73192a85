/*
 * Tests the platform services that stand between the application and the operating system.
 * OsApiImpl gets a fixed device name and, in one test, a scripted reader stream, and its
 * availability values are compared. UrlLauncherImpl runs real small programs as openers, so its
 * answer depends on how a child process ends. The remaining tests cover services that merely log,
 * and the lifetimes given by the service registrations.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/platform/os_api_impl.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

class FixedPlatform : public PlatformInformationProvider {
public:
  explicit FixedPlatform(std::string device) : device_(std::move(device)) {}
  QCoro::Task<std::map<PlatformAttribute, std::string>> infos() override {
    co_return std::map<PlatformAttribute, std::string>{{PlatformAttribute::device, device_}};
  }

private:
  std::string device_;
};

TEST(OsApiTest, BleIsUnsupportedOnceThenDone) {
  OsApiImpl os(std::make_shared<FixedPlatform>("bench"));
  std::vector<BleStatus> seen;
  bool done = false;
  // The stream delivers and finishes inside listen(), so the checks below need no event loop.
  os.observeBleStatus().listen([&](const BleStatus& s) { seen.push_back(s); }, {}, [&] { done = true; });
  EXPECT_EQ(seen, std::vector<BleStatus>{BleStatus::unsupported});
  EXPECT_TRUE(done);
  EXPECT_EQ(toString(BleStatus::unsupported), "BleStatus.unsupported");
  EXPECT_EQ(os.identifyRunningOs(), SupportedOs::windows);
}

TEST(OsApiTest, NfcAvailabilityRepeatsUntilCancelled) {
  OsApiImpl os(std::make_shared<FixedPlatform>("bench"));
  std::vector<NfcAvailability> seen;
  auto subscription = os.observeNfcAvailability().listen([&](const NfcAvailability& a) { seen.push_back(a); });
  // Three values show that the availability is repeated, not reported once.
  ASSERT_TRUE(test::processEventsUntil([&] { return seen.size() >= 3; }));
  for (auto a : seen) EXPECT_EQ(a, NfcAvailability::notSupported);
  subscription.cancel();
  const auto count = seen.size();
  // A timer left running gets 250 ms to come due, and drainEvents() would then deliver its value
  // and raise the count.
  QThread::msleep(250);
  test::drainEvents();
  EXPECT_EQ(seen.size(), count);
}

TEST(OsApiTest, ReaderPositionsMapToAvailability) {
  struct Case {
    std::string device;
    std::vector<int> reader;
    std::optional<NfcAvailability> expected;
  };
  // Position 0 means not supported, 1 disabled, and the higher ones tried, 2 and 5, available. The
  // latest reading counts, so {0, 2} ends as available. The device "iPhone9,1" stays unsupported
  // even at position 2, and without a reading there is no cached value at all.
  for (const Case& c : {Case{"bench", {0}, NfcAvailability::notSupported}, Case{"bench", {1}, NfcAvailability::disabled},
                        Case{"bench", {0, 2}, NfcAvailability::available}, Case{"bench", {5}, NfcAvailability::available},
                        Case{"iPhone9,1", {2}, NfcAvailability::notSupported}, Case{"bench", {}, std::nullopt}}) {
    auto values = c.reader;
    // Both lambdas hold their own copy of the values, so the stream does not depend on the loop
    // variable when it is subscribed to.
    OsApiImpl os(std::make_shared<FixedPlatform>(c.device), [values] {
      return Stream<int>([values](StreamObserver<int> o) {
        for (int v : values) o.onData(v);
        return Subscription();
      });
    });
    test::drainEvents();
    // Nobody has called observeNfcAvailability() here, so the cache can only be filled by the
    // object's own subscription to the reader.
    EXPECT_EQ(os.cachedNfcAvailability(), c.expected) << c.device;
  }
}

TEST(UrlLauncherTest, AnswersWhetherTheOpenerReallyOpened) {
  auto logger = std::make_shared<test::RecordingLogger>();
  // Stand-in openers: /bin/true opens everything, /bin/false nothing.
  struct Case {
    std::string address;
    bool expected;
  };
  for (const Case& c : {Case{"https://example.com/help", true}, Case{"mailto:service@example.com", true}}) {
    UrlLauncherImpl launcher("/bin/true", logger);
    EXPECT_EQ(test::runTask(launcher.launch(c.address)), c.expected) << c.address;
  }
  // This opener starts but exits with a failure, which must count as not opened and be logged as
  // an error.
  UrlLauncherImpl failing("/bin/false", logger);
  EXPECT_FALSE(test::runTask(failing.launch("https://example.com")));
  ASSERT_FALSE(logger->lines().empty());
  EXPECT_EQ(logger->lines().back().level, logging::LogLevel::error);

  // Here the program cannot even be started; the answer is the same false, not an exception.
  UrlLauncherImpl missing("/nonexistent/xdg-open", logger);
  EXPECT_FALSE(test::runTask(missing.launch("https://example.com")));
  // The opener would accept anything, so a false proves that the address was turned down before it
  // ran. "--help" and "-x" would reach an opener as options, "example.com" and the empty text have
  // no scheme, ":nothing" has an empty one, and a scheme may not begin with a digit as in "1http".
  for (const char* refused : {"--help", "-x", "example.com", "", ":nothing", "1http://x"}) {
    UrlLauncherImpl launcher("/bin/true", logger);
    EXPECT_FALSE(test::runTask(launcher.launch(refused))) << refused;
  }
}

TEST(SmallPlatformServicesTest, OnlyLogThatTheyAreNotSupported) {
  auto logger = std::make_shared<test::RecordingLogger>();
  WakelockServiceImpl wakelock(logger);
  wakelock.requestWakelock(true);
  ASSERT_EQ(logger->lines().size(), 1u);
  EXPECT_EQ(logger->lines()[0].level, logging::LogLevel::debug);
  EXPECT_EQ(logger->lines()[0].text, "windows is not supported");
  HapticFeedbackServiceImpl haptic(logger);
  test::runTask(haptic.notifyUserSuccess());
  // The logger is shared with the wakelock service, so only the newest line belongs to this call.
  EXPECT_EQ(logger->texts().back(), "windows is not supported");
  PermissionsApiImpl permissions;
  EXPECT_EQ(test::runTask(permissions.getBluetoothPermissionStatus()), PermissionStatus::permanentlyDenied);
  EXPECT_FALSE(permissions.locationPermissionNeededForBluetooth());
}

TEST(SmallPlatformServicesTest, RegistrationsResolve) {
  ioc::ServiceCollection services;
  addPlatformInformationService(services);
  addOsApi(services);
  addOsIdentifierService(services);
  addPermissionsApi(services);
  addUrlLauncher(services);
  addWakelockService(services);
  addHapticFeedbackService(services);
  addVolumeService(services);
  addAndroidNdefDeepLinking(services);
  auto locator = services.buildServiceLocator();
  EXPECT_NE(locator->get<OsApi>(), nullptr);
  EXPECT_EQ(locator->get<OsIdentifierService>()->identifyRunningOs(), SupportedOs::windows);
  // Two requests must give two launchers, whereas the volume service below must be the same object
  // both times.
  EXPECT_NE(locator->get<UrlLauncher>(), locator->get<UrlLauncher>()) << "transient";
  EXPECT_EQ(locator->get<VolumeService>(), locator->get<VolumeService>());
  EXPECT_NE(locator->get<AndroidNdefDeepLinking>(), nullptr);
}

}  // namespace
}  // namespace halvex
