/*
 * Supplies what a device view needs without hardware: subjects that a test pushes settings into, a
 * recorder for debug data, and a small demo device. The device profile, the UI profile and the
 * configuration go back to one property list and match by name. A test makes the device first and
 * hands it to smallConfiguration, which takes over its metadata and profile. The functions are
 * inline so that more than one test source can include the header.
 */
#pragma once
#include <memory>
#include <vector>

#include "application/debug_data/debug_data_service.h"
#include "application/javascript/javascript_executor.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "shared/async/stream.h"
#include "support/manual_communication_state.h"
#include "ui/device_view/device_cubit.h"
#include "../../domain/profiles/ui_profile/ui_profile_test_support.h"

namespace halvex::test {

// Keeps just whether an update carried a device, in call order, and drops operation durations. The
// two streams carry what a test pushes into info and durations.
class RecordingDebugData final : public DebugDataService {
public:
  QCoro::Task<DebugPlatformInfo> getInitialDebugData() override { co_return DebugPlatformInfo{}; }
  Stream<std::optional<DebugDeviceInfo>> deviceInfoStream() const override { return info.stream(); }
  Stream<DurationRecord> durationStream() const override { return durations.stream(); }
  void updateDeviceInfo(std::optional<DeviceConfiguration> configuration) override {
    updates.push_back(configuration.has_value());
  }
  void updateOperationDuration(int, std::chrono::microseconds, std::optional<std::string>) override {}
  std::vector<bool> updates;  // true: a device, false: none
  BroadcastSubject<std::optional<DebugDeviceInfo>> info;
  BroadcastSubject<DurationRecord> durations;
};

// The settings and sign-in a device view follows, as subjects a test drives.
struct DeviceViewSourcesForTest {
  // A BehaviorSubject holds its latest value, so a test may add one before the cubit is created as
  // well as while it runs. The switches start off and no user is signed in.
  BehaviorSubject<units::UnitSettings> unitSettings{units::UnitSettings{}};
  BehaviorSubject<bool> showRawData{false}, debugMode{false}, workflowsForDemoMode{false}, showAllKpis{false};
  BehaviorSubject<std::optional<cloud::HalvexCloudUserDto>> users{std::optional<cloud::HalvexCloudUserDto>{}};
  std::shared_ptr<ManualCommunicationState> communication = std::make_shared<ManualCommunicationState>();
  std::shared_ptr<ConnectionStateListener> connectionStates = makeConnectionStateListener();
  // The values the view asked to have stored, in order. They are not fed back into showAllKpis, so
  // a test that wants the change to take effect adds it to that subject itself.
  std::vector<bool> storedShowAllKpis;
  int hapticSuccesses = 0;

  // The callbacks hold raw pointers to this struct and to its users subject, so it must stay at
  // its address and outlive whatever uses the result. The two shared pointers let a test change
  // the communication state after the cubit has them.
  ui::DeviceViewSources sources() {
    return {unitSettings.stream(),
            showRawData.stream(),
            debugMode.stream(),
            workflowsForDemoMode.stream(),
            showAllKpis.stream(),
            [this](bool v) { storedShowAllKpis.push_back(v); },
            [](BehaviorSubject<std::optional<cloud::HalvexCloudUserDto>>* subject)
                -> std::function<QCoro::Task<std::optional<cloud::HalvexCloudUserDto>>()> {
              // A coroutine lambda's captures live in the lambda object and not in the coroutine
              // frame, so the returned function must live until a task it started has finished.
              return [subject]() -> QCoro::Task<std::optional<cloud::HalvexCloudUserDto>> { co_return subject->value(); };
            }(&users),
            users.stream(),
            communication,
            connectionStates,
            [this] { ++hapticSuccesses; }};
  }
};

// A small device whose UI profile has a key figure, a health value, texts and options.
inline const char* kSmallDeviceProfile = R"(
deviceDescription: Small device
demoModeFamily: Air
demoModeDefault: false
strings:
  - {name: label_Temp, en: Température}
  - {name: DEGREE_CELSIUS, en: "°C"}
  - {name: label_Name, en: Device name}
  - {name: label_Mode, en: Mode}
  - {name: label_Settings, en: Settings}
  - {name: label_Info, en: Information}
  - {name: opt_Off, en: "Off"}
  - {name: opt_On, en: "On"}
parameters:
  - name: Temp
    displayTitle: label_Temp
    displayUnit: DEGREE_CELSIUS
    decimalDigits: 1
    minValue: 0
    maxValue: 100
    editable: true
  - name: Name
    displayType: String
    displayTitle: label_Name
    editable: true
  - name: Mode
    displayType: Enum
    displayTitle: label_Mode
    editable: true
    enumValues: {0: opt_Off, 1: opt_On}
deviceDataWidgetConfiguration:
  kpiDatapoints: [Temp]
  getDeviceImage: return 'X';
  deviceDataSections:
    - {title: label_Settings, parameters: [Temp, Mode]}
    - {title: label_Info, parameters: [Name]}
deviceHealthWidgetConfiguration:
  section: {parameters: [Temp]}
)";

// The order is part of the contract, because smallConfiguration assigns its values by index. Ratio
// and the two Nfc properties have no parameter in the UI profile; they are there to check what the
// raw-data list shows and what it leaves out.
inline std::vector<DeviceProperty> smallDeviceProperties() {
  auto temp = busProperty("Temp");
  temp.scaling = 0.1;
  auto real = busProperty("Ratio", PropertyType::real);
  real.decimalPlaces = 2;
  return {temp, busProperty("Name", PropertyType::string), busProperty("Mode"), real,
          busProperty("NfcSecurityIdentificationCode"), busProperty("NfcChipIdentification")};
}

// A simulated (demo) device of the small profile with these values.
inline std::shared_ptr<SimulatedDevice> smallSimulatedDevice(bool generatedProfile = false) {
  const auto profile = deviceProfileOf(smallDeviceProperties());
  auto ui = uiProfileOf(kSmallDeviceProfile, *profile);
  // The generated variant carries over the parameters alone. Without the card configurations a
  // view has no cards to show and opens on the parameter page.
  if (generatedProfile) {
    auto fields = UiProfile::Fields{};
    fields.name = "generated";
    fields.parameters = ui.parameters();
    fields.isGenerated = true;
    ui = UiProfile(fields);
  }
  return std::make_shared<SimulatedDevice>(profile, true, PhysicalChannel::nfc, ui);
}

// The indexes follow smallDeviceProperties, so change both together. Values are raw: Temp is 215,
// which its scaling of 0.1 turns into 21.5 °C, and Mode 0 is the option titled Off.
inline DeviceConfiguration smallConfiguration(const HalvexDevice& device) {
  const auto properties = smallDeviceProperties();
  PropertyToValueMap values{{properties[0], NumberPropertyValue{215}},  {properties[1], StringPropertyValue{"Pump"}},
                            {properties[2], NumberPropertyValue{0}},    {properties[3], NumberPropertyValue{7.0}},
                            {properties[4], NumberPropertyValue{1234}}, {properties[5], NumberPropertyValue{99}}};
  return DeviceConfiguration(device.metadata(), device.deviceProfile(), PhysicalChannel::nfc, values);
}

}  // namespace halvex::test
