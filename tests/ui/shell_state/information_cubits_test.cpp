#include <gtest/gtest.h>

#include "support/event_loop.h"
#include "ui/help_screen/help_cubits.h"
#include "ui_gallery/shell_stand_ins.h"
#include "ui/version_checker/version_checker_cubit.h"

namespace halvex::ui {
namespace {

using app_configuration::HelpResourceType;
using cloud::AppVersionCheckerState;

TEST(VersionCheckerCubitTest, EveryCheckEmitsAndUpdateOpensTheDownloadPage) {
  auto service = std::make_shared<stand_ins::VersionChecker>();
  auto launcher = std::make_shared<stand_ins::UrlLauncher>();
  VersionCheckerCubit cubit(launcher, service, "https://bff.example.com/redirect/download-app/windows");
  EXPECT_TRUE(std::holds_alternative<VersionCheckerLoading>(cubit.state()));
  int emissions = 0;
  auto subscription = cubit.stream().listen([&](const VersionCheckerState&) { ++emissions; });

  struct Row {
    AppVersionCheckerState value;
    bool pending, skippable;
  };
  // The first two rows are equal on purpose: a repeated result must emit again, so the four
  // reports give four emissions, not three. A required update is pending like an available one but
  // cannot be skipped.
  for (const Row& row : {Row{AppVersionCheckerState::updateAvailable, true, true},
                         Row{AppVersionCheckerState::updateAvailable, true, true},
                         Row{AppVersionCheckerState::updateRequired, true, false},
                         Row{AppVersionCheckerState::upToDate, false, false}}) {
    // The state is read right after the add without running the event loop, so the cubit has to
    // take the status over synchronously.
    service->states.add(row.value);
    ASSERT_NE(cubit.loaded(), nullptr);
    EXPECT_EQ(cubit.loaded()->updatePending, row.pending);
    EXPECT_EQ(cubit.loaded()->updateSkippable, row.skippable);
  }
  EXPECT_EQ(emissions, 4);

  std::vector<cloud::AppVersionUpdateActions> actions;
  auto actionSubscription = service->actions.stream().listen([&](const auto& a) { actions.push_back(a); });
  test::runTask(cubit.updateApp());
  test::runTask(cubit.skipUpdate());
  cubit.exitApp();
  // Three actions are reported but one page is opened: skipping and exiting must not launch
  // anything.
  EXPECT_EQ(launcher->opened, std::vector<std::string>{"https://bff.example.com/redirect/download-app/windows"});
  EXPECT_EQ(actions, (std::vector<cloud::AppVersionUpdateActions>{cloud::AppVersionUpdateActions::update,
                                                                   cloud::AppVersionUpdateActions::skip,
                                                                   cloud::AppVersionUpdateActions::exit}));
}

TEST(HelpResourcesCubitTest, ListsAllUntilTheCheckThenOnlyThoseWithALink) {
  auto service = std::make_shared<stand_ins::HelpResources>(
      std::set<HelpResourceType>{HelpResourceType::contactSupport, HelpResourceType::quickGuide});
  auto cubit = std::make_shared<HelpResourcesCubit>(service);
  // Before the check the list holds all four types, although the service has links for two.
  EXPECT_EQ(cubit->state().size(), 4u);
  test::runTask(cubit->checkHelpResources());
  // The comparison includes the order: the quick guide comes first, whichever way the set above
  // was written.
  EXPECT_EQ(cubit->state(), (HelpResourceList{HelpResourceType::quickGuide, HelpResourceType::contactSupport}));
}

// A bus monitor that ends with a code, or cannot be started.
class FakeMonitor final : public usb::UsbQvBusMonitor {
public:
  using usb::UsbQvBusMonitor::launch;
  // The port is noted at the call itself, but fail is read when the stream is listened to. The
  // stream captures a bare this, so the fake must outlive it.
  Stream<int64_t> launch(std::optional<std::string> port) override {
    ports.push_back(port.value_or("<none>"));
    return Stream<int64_t>([this](StreamObserver<int64_t> o) {
      if (fail) {
        o.onError(std::make_exception_ptr(std::runtime_error("no such program")));
      } else {
        o.onData(0);
        // onDone may be unset, and calling an empty std::function would throw.
        if (o.onDone) o.onDone();
      }
      return Subscription();
    });
  }
  std::vector<std::string> ports;
  bool fail = false;
};

class HelpScreenCubitTest : public ::testing::Test {
protected:
  std::shared_ptr<HelpScreenCubit> makeCubit() {
    // The factory yields no connector, so the handler has no gateway whose port could be handed to
    // the monitor.
    auto handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
        [](usb::UsbGateway, std::function<void()>) -> std::shared_ptr<usb::UsbDeviceConnector> { return nullptr; },
        nullptr);
    return std::make_shared<HelpScreenCubit>(nullptr, handler, launcher, windows, monitor);
  }
  std::shared_ptr<stand_ins::UrlLauncher> launcher = std::make_shared<stand_ins::UrlLauncher>();
  std::shared_ptr<stand_ins::WindowManager> windows = std::make_shared<stand_ins::WindowManager>();
  std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();
};

TEST_F(HelpScreenCubitTest, WithoutAGatewayTheMonitorGetsNoPortAndTheWindowComesBack) {
  auto cubit = makeCubit();
  test::runTask(cubit->launchQvBusMonitor());
  EXPECT_EQ(monitor->ports, std::vector<std::string>{"<none>"});
  EXPECT_EQ(windows->calls, (std::vector<std::string>{"minimize", "restore"}));
  EXPECT_FALSE(cubit->state().qvBusMonitorLaunchFailed);
}

TEST_F(HelpScreenCubitTest, EachFailedLaunchSignalsOnceAndRestoresTheWindow) {
  monitor->fail = true;
  auto cubit = makeCubit();
  std::vector<bool> flags;
  auto subscription = cubit->stream().listen([&](const HelpScreenState& s) { flags.push_back(s.qvBusMonitorLaunchFailed); });
  test::runTask(cubit->launchQvBusMonitor());
  test::runTask(cubit->launchQvBusMonitor());
  // A failure emits true and then false. Because the flag falls back, the second failure is again
  // a visible change and not a repeated true.
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(windows->calls, (std::vector<std::string>{"minimize", "restore", "minimize", "restore"}));
}

}  // namespace
}  // namespace halvex::ui
