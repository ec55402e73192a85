/*
 * Feeds a debug data cubit from a scripted service and checks the text it builds for each source.
 * The start-up data comes from a coroutine, so events are drained once before the first check;
 * later values go through subjects and are read straight after add. The sources are independent:
 * clearing the device leaves the build number in place.
 */
#include <gtest/gtest.h>

#include "device_view_fixture.h"
#include "support/event_loop.h"
#include "ui/device_view/debug_data/debug_data_cubit.h"

namespace halvex::ui {
namespace {

class PlatformDebugData final : public DebugDataService {
public:
  QCoro::Task<DebugPlatformInfo> getInitialDebugData() override {
    co_return DebugPlatformInfo{"2.4.0", "api.halvex.example", target, std::string("10.0.19045"), std::string("Latitude")};
  }
  Stream<std::optional<DebugDeviceInfo>> deviceInfoStream() const override { return info.stream(); }
  Stream<DurationRecord> durationStream() const override { return durations.stream(); }
  // Both updates are empty because the test pushes into info and durations directly.
  void updateDeviceInfo(std::optional<DeviceConfiguration>) override {}
  void updateOperationDuration(int, std::chrono::microseconds, std::optional<std::string>) override {}
  env::HalvexCloudTarget target = env::HalvexCloudTarget::prod;
  BroadcastSubject<std::optional<DebugDeviceInfo>> info;
  BroadcastSubject<DurationRecord> durations;
};

TEST(DebugDataCubit, CollectsTheProgramTheDeviceAndTheLastOperation) {
  auto service = std::make_shared<PlatformDebugData>();
  BehaviorSubject<bool> stats{false};
  auto cubit = DebugDataCubit::create(service, stats.stream());
  test::drainEvents();
  EXPECT_EQ(cubit->state().appBuildNumber, "Halvex Ovrella 2.4.0 (prod)");
  EXPECT_EQ(cubit->state().platform, "Windows 10.0.19045");
  EXPECT_EQ(cubit->state().environment, "api.halvex.example");
  EXPECT_FALSE(cubit->state().isOpen);
  stats.add(true);
  EXPECT_TRUE(cubit->state().isOpen);

  const auto profile = test::deviceProfileOf({test::busProperty("A")}, "PROFILE_DDV_01_000001");
  // The flag after the connection type decides the wording: true gives "powered, USB", false with
  // a known chip gives "Panasonic (powerless, NFC)". The origin follows the profile name after a
  // comma.
  const struct {
    DebugDeviceInfo info;
    std::string device, profile;
  } cases[] = {
      {{ConnectionType::usb, true, profile, DeviceProfileOrigin::assets, std::nullopt}, "powered, USB",
       "PROFILE_DDV_01_000001, BUILT_IN"},
      {{ConnectionType::nfc, false, profile, DeviceProfileOrigin::externalStorage, DeviceChipType::panasonic},
       "Panasonic (powerless, NFC)", "PROFILE_DDV_01_000001, EXTERNAL_STORAGE"},
  };
  for (const auto& c : cases) {
    service->info.add(c.info);
    EXPECT_EQ(cubit->state().deviceInfo, c.device);
    EXPECT_EQ(cubit->state().profileInfo, c.profile);
  }
  service->durations.add({42, 840, 20, std::nullopt});
  EXPECT_EQ(cubit->state().totalDatapoints, "42");
  EXPECT_EQ(cubit->state().durationOfOperation, "840");
  EXPECT_EQ(cubit->state().durationPerOperation, "20");
  // The record carries a name this time, and the count turns to "-" although 5 is passed.
  service->durations.add({5, 100, 20, std::string("LIVE_TREND")});
  EXPECT_EQ(cubit->state().totalDatapoints, "-");

  service->info.add(std::nullopt);
  EXPECT_FALSE(cubit->state().deviceInfo);
  EXPECT_FALSE(cubit->state().profileInfo);
  EXPECT_EQ(cubit->state().appBuildNumber, "Halvex Ovrella 2.4.0 (prod)");

  cubit->close();
  // The null above already emptied the device fields, so a value let through after close would
  // show up here.
  service->info.add(cases[0].info);
  EXPECT_FALSE(cubit->state().deviceInfo);
}

}  // namespace
}  // namespace halvex::ui
