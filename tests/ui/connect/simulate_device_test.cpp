/*
 * Checks which device profiles the simulation screen lists and what a tap on one of them does. The
 * state test works on a plain SimulateDeviceState, with no screen or streams. The screen test
 * feeds settings and external profiles through subjects into the cubit, selects a profile, and
 * follows it through loading to the opened device view, then back out. The repositories here read
 * real device profile files but make up the UI profiles, and the order of the loads is recorded.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "qvbus_simulator/profile_device.h"
#include "ui/simulated_device/simulate_device_widget.h"
#include "usb_fixture.h"

namespace halvex::ui {
namespace {

using test::processEventsUntil;

// Sets just the fields these tests depend on; the rest keep the defaults of UiProfile::Fields.
UiProfile profile(const std::string& name, const std::string& description, DemoModeFamily family, bool demoDefault,
                  bool external = false) {
  UiProfile::Fields f;
  f.name = name;
  f.deviceDescription = description;
  f.demoModeFamily = family;
  f.demoModeDefault = demoDefault;
  f.isExternal = external;
  return UiProfile(f);
}

// Device profiles of the delivered files; "asked" records what was loaded how.
class DeliveredDeviceProfiles final : public DeviceProfileRepository {
public:
  // The "load" and "internal" prefixes let a test tell which route a profile was fetched by.
  // External loads are not recorded.
  QCoro::Task<DeviceProfilePtr> load(std::string name) override {
    asked.push_back("load " + name);
    co_return file(name);
  }
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override {
    asked.push_back("internal " + name);
    co_return file(name);
  }
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string name) override { co_return file(name); }
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override { co_return names; }
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}
  // Reads from the source tree and returns null when no profile could be loaded, which is how a
  // listed name without a file is played through.
  static DeviceProfilePtr file(const std::string& name) {
    auto p = simulation::loadProfileFile(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles", name);
    return p ? std::make_shared<DeviceProfile>(std::move(*p)) : nullptr;
  }
  std::vector<std::string> names;
  std::vector<std::string> asked;
};

// Internal profiles get "Description " plus their name, so a test can tell a shown description
// from a name. External ones arrive only through the subject, which a test may also feed directly.
class NamedUiProfiles final : public UiProfileRepository {
public:
  QCoro::Task<UiProfile> load(DeviceProfilePtr, std::string name) override { co_return profile(name, name, DemoModeFamily::air, true); }
  QCoro::Task<std::optional<UiProfile>> loadInternalProfile(DeviceProfilePtr, std::string name) override {
    co_return profile(name, "Description " + name, DemoModeFamily::air, true);
  }
  QCoro::Task<std::optional<UiProfile>> loadExternalProfile(DeviceProfilePtr, std::string) override { co_return std::nullopt; }
  QCoro::Task<std::optional<UiProfileDto>> loadExternalProfileDto(std::string) override { co_return std::nullopt; }
  void setValidExternalUiProfiles(UiProfileMap profiles) override { external.add(profiles); }
  Stream<UiProfileMap> validExternalUiProfilesChangedStream() override { return external.stream(); }
  BroadcastSubject<UiProfileMap> external;
};

TEST(SimulateDeviceStateTest, TheListFollowsExpertModeExternalProfilesAndTheFilters) {
  SimulateDeviceState s;
  s.uiProfiles = {profile("A", "Valve", DemoModeFamily::water, true), profile("B", "actuator", DemoModeFamily::air, true),
                  profile("C", "Sensor", DemoModeFamily::sensors, false),
                  profile("Ext: D", "Ext: Damper", DemoModeFamily::air, false, true)};
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& p : s.filteredUiProfiles()) out.push_back(p.name());
    return out;
  };
  // "ACTUATOR" sorts before "VALVE"; compared case-sensitively, "Valve" would come first. C is
  // missing as no demo default, and the external profile because external ones are still off.
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"})) << "defaults only, sorted by description in upper case";
  s.expertModeEnabled = true;
  s.loadExternalProfilesEnabled = true;
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "Ext: D", "C", "A"}));
  s.filterOptions = {SimulateDeviceFilter::air, SimulateDeviceFilter::sensors};
  // Families add up: air brings B and the external damper, sensors brings C.
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "Ext: D", "C"})) << "no water";
  s.filterOptions.push_back(SimulateDeviceFilter::externalProfiles);
  // The external filter narrows the result instead of adding to it: B and C match a chosen family
  // but drop out.
  EXPECT_EQ(names(), (std::vector<std::string>{"Ext: D"}));
  s.useProfileName = true;
  s.filterOptions.clear();
  // No filters means no restriction, and the order now follows the names instead of the
  // descriptions.
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "Ext: D"}));
}

class SimulateDeviceTest : public ::testing::Test {
protected:
  // The second name has no profile file, so just one internal profile reaches the list. The five
  // streams all carry bool and are matched by position, so a swapped pair would still compile.
  std::shared_ptr<SimulateDeviceCubit> makeCubit() {
    deviceProfiles->names = {"PROFILE_DDV_01_000001", "PROFILE_MISSING"};
    return SimulateDeviceCubit::create({deviceProfiles, uiProfiles, connectionType, nullptr},
                                       {demo.stream(), expert.stream(), byName.stream(), debug.stream(), external.stream()});
  }
  std::shared_ptr<DeliveredDeviceProfiles> deviceProfiles = std::make_shared<DeliveredDeviceProfiles>();
  std::shared_ptr<NamedUiProfiles> uiProfiles = std::make_shared<NamedUiProfiles>();
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  BroadcastSubject<bool> demo, expert, byName, debug, external;
};

// A tap builds the simulated device of the profile without its "Ext: " prefix and opens the
// device view; taps meanwhile do nothing; switching demo mode off closes the screen.
TEST_F(SimulateDeviceTest, ATapOpensTheDeviceViewOnTheSimulatedDevice) {
  auto cubit = makeCubit();
  std::vector<std::shared_ptr<SimulatedDevice>> opened;
  Completer<void> deviceViewLeft;
  int closes = 0;
  int buttonShown = 0;
  SimulateDeviceNavigation navigation;
  navigation.openDeviceView = [&](std::shared_ptr<SimulatedDevice> device) -> QCoro::Task<void> {
    opened.push_back(device);
    // The future is passed as a parameter, not captured: parameters move into the coroutine's
    // frame, while this temporary lambda is gone once the statement ends. The task stays pending
    // until the test completes deviceViewLeft, which stands for the user leaving the view.
    return [](Future<void> left) -> QCoro::Task<void> { co_await left; }(deviceViewLeft.future());
  };
  navigation.close = [&] { ++closes; };
  navigation.showConnectDeviceButton = [&] { ++buttonShown; };
  QWidget window;
  window.resize(800, 700);
  auto* screen = new SimulateDeviceWidget({ui_library::Theme::light(), test::englishTexts(), "Ovrella"}, cubit, navigation,
                                          &window);
  screen->resize(window.size());
  window.show();
  demo.add(true);
  external.add(true);
  debug.add(true);
  ASSERT_TRUE(processEventsUntil([&] { return screen->shownNames().size() == 1; }));
  EXPECT_EQ(screen->shownNames().front(), "Description PROFILE_DDV_01_000001");

  uiProfiles->external.add(
      {{"PROFILE_DDV_01_000001", std::make_shared<const UiProfile>(profile("PROFILE_DDV_01_000001", "Damper",
                                                                           DemoModeFamily::air, false, true))}});
  // Checked without processing events, so the new external profile must reach the list within the
  // add call. It is listed although it is no demo default and expert mode was not switched on.
  ASSERT_TRUE(screen->shownNames().contains("Ext: Damper"));
  auto external = std::find_if(cubit->state().uiProfiles.begin(), cubit->state().uiProfiles.end(),
                               [](const UiProfile& p) { return p.isExternal(); });
  ASSERT_NE(external, cubit->state().uiProfiles.end());
  const UiProfile chosen = *external;  // the state changes under the list
  // The device view is still open at this point, so the selection task has to finish without
  // waiting for it to be left.
  test::runTask(cubit->onUiProfileSelected(chosen));
  test::runTask(cubit->onUiProfileSelected(chosen));
  ASSERT_TRUE(processEventsUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0]->uiProfile().name(), "PROFILE_DDV_01_000001");
  EXPECT_EQ(deviceProfiles->asked.back(), "load PROFILE_DDV_01_000001");
  EXPECT_EQ(connectionType->connectionType(), ConnectionType::simulation);
  EXPECT_EQ(opened.size(), 1u) << "the second tap came while the first was being built";

  // Leaving the view clears deviceSelected, which ends the tap lock, and asks for the connect
  // button once.
  deviceViewLeft.complete();
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().deviceSelected; }));
  EXPECT_EQ(buttonShown, 1);
  demo.add(false);
  EXPECT_EQ(closes, 1);
  delete screen;
}

}  // namespace
}  // namespace halvex::ui
