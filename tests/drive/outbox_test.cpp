#include "application/device_data/device_data_job_service.h"
#include "drive/drive_road.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "shared/ioc/service_provider.h"
#include "support/event_loop.h"

namespace halvex::drive {
namespace {

using fake_cloud::Failure;

constexpr const char* kWritten = "66";
constexpr double kWrittenValue = 66.0;
constexpr const char* kDeviceDataPaths = "/device-api/devices/[^/]+/(data|networks)";

class OutboxRoad : public DriveRoad {
protected:
  ui_library::HalvexSwitch* cloudSwitch() {
    for (auto* s : user->shown<ui_library::HalvexSwitch>())
      if (s->objectName() == "cloudConnectionSwitch") return s;
    user->stop("no cloud connection switch");
  }
  // The heat meter's write of 66 % from its device view; the road goes on while it runs.
  void startWrite() {
    user->click("Device parameters");
    user->snap("parameters");
    editParameter(kHeatMeter.parameter, kWritten);
    user->click("Write");
  }
  // Accepted device-data bodies with a sample of the written value.
  int acceptedWithWrittenValue() {
    int count = 0;
    for (const auto& body : program->cloud().deviceData()) {
      bool found = false;
      const nlohmann::json samples = body.value("samples", nlohmann::json::array());
      for (const auto& sample : samples) {
        const nlohmann::json data = sample.value("data", nlohmann::json::object());
        for (const auto& [key, value] : data.items())
          if (value.is_number() && value.get<double>() == kWrittenValue) found = true;
      }
      if (found) ++count;
    }
    return count;
  }
  // In the program: nothing of the device-data outbox waits any more (for the cached user too).
  bool outboxSent(std::chrono::milliseconds timeout) {
    auto locator = ioc::serviceLocator();
    auto users = locator->get<device_data::CloudUserCache>();
    auto samples = locator->get<device_data::DeviceDataJobRepository>();
    auto networks = locator->get<device_data::DeviceNetworkJobRepository>();
    return user->waitUntil(
        [&] {
          const auto who = test::runTask(users->cachedUser());
          return test::runTask(samples->loadUnsent(who)).requests.empty() &&
                 test::runTask(networks->loadUnsent(who)).requests.empty();
        },
        timeout);
  }
  // The cloud's record after both halves: each publish once, the write's values in one body.
  void expectEachPublishOnce(size_t publishes) {
    EXPECT_EQ(acceptedWithWrittenValue(), 1) << "the written value went up " << acceptedWithWrittenValue() << " times";
    EXPECT_EQ(program->cloud().deviceNetworks().size(), publishes) << "networks accepted";
  }
};

// The window closed right after "Write" while the cloud takes no device data: the write's upload
// is stored before the window goes, and the next start sends it, once.
TEST_P(OutboxRoad, CloseDuringWrite) {
  program->cloud().fail("POST", kDeviceDataPaths, Failure::withStatus(503).always());
  readToDeviceView(kHeatMeter);
  startWrite();
  closeWindow();
  EXPECT_TRUE(program->cloud().deviceData().empty());
  program->cloud().clearFailures();
  restartIntoSecondHalf();
  // The read's and the write's publishes.
  expectEachPublishOnce(2);
}

TEST_P(OutboxRoad, CloseDuringWriteAfterRestart) {
  user->waitFor("USB");
  user->snap("restarted");
  EXPECT_TRUE(outboxSent(60s)) << "the stored jobs are not sent after the restart";
}

// The cloud down while signed in: a write queues its jobs; the cloud switched off (the user is
// signed out, without a failure shown) and on again; the jobs stay, and once the user is back
// every one goes up once.
TEST_P(OutboxRoad, CloudDownAndBack) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  openTab("Home");
  program->cloud().fail("*", ".*", Failure::withStatus(503).always());
  readFromHub(kHeatMeter);
  startWrite();
  const bool ended = user->waitUntil([this] { return user->findInTopLayer("Device parameters").has_value(); }, 60s);
  ASSERT_TRUE(ended) << "the write does not end";
  EXPECT_TRUE(user->waitUntil([this] { return user->findInTopLayer("66.00 %").has_value(); }, 10s));
  user->snap("written_cloud_down");
  user->clickIcon("modalCloseButton");
  user->waitGone(kHeatMeter.parameter);

  openTab("Settings");
  // The outbox card shows the device data waiting beside the reports.
  user->expectUnclipped(user->scrollTo("Device data outbox"));
  const bool waiting = user->waitUntil(
      [this] {
        const auto count = user->findContaining("waiting");
        return count && !count->text.startsWith("0 ");
      },
      10s);
  EXPECT_TRUE(waiting) << "the outbox card does not show the queued device data";
  if (const auto count = user->findContaining("waiting")) user->expectUnclipped(*count);
  user->snap("outbox_device_data_waiting");
  user->scrollTo("Cloud connection");
  user->clickWidget(cloudSwitch());
  user->waitFor("Disable Cloud connection?");
  // The question names what the outbox holds: the reports go, the device data stays.
  EXPECT_TRUE(user->findContaining("pending reports in the outbox will be deleted").has_value());
  EXPECT_TRUE(user->findContaining("Device data waiting in the outbox stays there").has_value())
      << "the cloud-off question names only the reports";
  user->snap("disable_question");
  user->click("Disable");
  const bool signedOut = user->waitUntil([this] { return !user->findContaining(DriveProgram::kUserEmail).has_value(); }, 30s);
  EXPECT_TRUE(signedOut) << "still signed in after switching the cloud off";
  EXPECT_FALSE(user->waitUntil([this] { return user->find("Logout failed, please try again later.").has_value(); }, 3s))
      << "a failed sign-out is shown although the user is signed out";
  user->snap("cloud_off");
  program->cloud().clearFailures();
  user->scrollTo("Cloud connection");
  user->clickWidget(cloudSwitch());
  EXPECT_TRUE(user->waitUntil([&] { return cloudSwitch()->value(); }, 10s)) << "the cloud connection stays off";
  user->snap("cloud_on");
  user->scrollTo("Log in / Sign up");
  signIn();
  closeWindow();
  restartIntoSecondHalf();
  expectEachPublishOnce(2);
}

TEST_P(OutboxRoad, CloudDownAndBackAfterRestart) {
  user->waitFor("USB");
  EXPECT_TRUE(outboxSent(60s)) << "the queued jobs are not sent after the user came back";
}

DRIVE_AT_EVERY_SIZE(OutboxRoad);

}  // namespace
}  // namespace halvex::drive
