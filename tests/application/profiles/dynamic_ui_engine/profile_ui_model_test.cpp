/*
 * Checks what the use case builds for single parameters and for the data, health and energy
 * widgets: values, hints, health states, visibility and whether a parameter or button can be used.
 * One profile serves nearly the whole file; configuration() puts raw device values behind it for a
 * chosen channel and power state, build() runs the use case, and model() picks one parameter out
 * of the result. One test also calls the presentation directly, to see failures and log texts
 * before the use case turns them into fallbacks. Expected texts depend on both the user's units
 * and the German locale.
 */
#include <gtest/gtest.h>

#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "../../../domain/profiles/ui_profile/ui_profile_test_support.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::busProperty;

// The displayed number is raw * scaling + offset: raw 500 with 0.1 and -40 gives 10.
DeviceProperty scaled(const std::string& name, double scaling, double offset) {
  auto p = busProperty(name);
  p.scaling = scaling;
  p.offset = offset;
  return p;
}

// One test reaches Broken and NoInput by their positions, 7 and 8 counted from zero, so a
// parameter added above them shifts what it checks. Trend and Commission differ only in name and
// title, not in action.
const char* kProfile = R"(
deviceDescription: Model test
demoModeFamily: Air
demoModeDefault: false
strings:
  - {name: label_Temp, en: Temperature, de: Temperatur}
  - {name: label_Commissioning, en: Commissioning}
  - {name: opt_Low, en: Low}
  - {name: opt_High, en: High}
  - {name: hint_Flow, en: "Between ${Temp} and ${Flow} - ${Missing}${}", de: "Zwischen ${Temp}"}
parameters:
  - name: Temp
    displayTitle: label_Temp
    displayUnit: DEGREE_CELSIUS
    decimalDigits: 1
    editable: true
    getHealthStatus: |
      if (Temp > 600) { return 'ERROR'; }
      return 'OK';
  - name: Flow
    displayUnit: M3_PER_SECOND
    decimalDigits: 3
    minValue: 0
    maxValue: 0.5
    editable: true
  - name: FlowHint
    inputDeviceProperties: [Flow]
    inputHint: hint_Flow
    getHealthStatus: return 'SOMETHING';
  - name: Level
    displayType: Enum
    editable: true
    enumValues: {0: opt_Low, 1: opt_High}
  - name: LevelByRule
    displayType: Enum
    inputDeviceProperties: [Level]
    enumValues: {0: opt_Low, 1: opt_High}
    getDisplayValue: "return Level === 1 ? 'opt_High' : 3;"
  - name: Serial
    displayType: String
  - name: HiddenByNumber
    inputDeviceProperties: [Flow]
    isVisible: return 1;
  - name: Broken
    inputDeviceProperties: [Flow]
    getDisplayValue: throw new Error('x');
    isVisible: return undefinedName > 0;
  - name: NoInput
    inputDeviceProperties: [Unread]
    getDisplayValue: return 5;
  - name: Note
    displayType: Text
    inputDeviceProperties: [Serial]
    getDisplayValue: return 'Device ' + Serial;
  - name: Alarm
    displayType: Warning
    displayTitle: label_Temp
    isVisible: return Temp > 600;
  - name: Trend
    displayType: Button
    buttonAction: LIVE_TREND
    displayTitle: label_Temp
  - name: Commission
    displayType: Button
    buttonAction: LIVE_TREND
    displayTitle: label_Commissioning
  - name: Reset
    displayType: Button
    buttonAction: RESET_CONFIGURATION
deviceDataWidgetConfiguration:
  kpiDatapoints: [Temp, Flow, Broken]
  getDeviceImage: "return IS_DEVICE_POWERED ? 'powered' : 7;"
  deviceDataSections:
    - {parameters: [Temp, Alarm], title: label_Temp}
    - {parameters: [Broken, HiddenByNumber]}
    - {parameters: [Flow], isVisible: "throw 1;"}
deviceHealthWidgetConfiguration:
  section: {parameters: [Temp, FlowHint]}
deviceEnergyWidgetConfiguration:
  datapointGroups:
    - {groupId: a, isVisible: return false;, datapointIds: [Temp]}
    - {groupId: b, datapointIds: [Flow, Broken]}
    - {groupId: c, datapointIds: [Level]}
deviceFeaturesWidgetConfiguration:
  sections: [{parameters: [Trend, Commission, Reset]}]
)";

class ProfileUiModelTest : public ::testing::Test {
protected:
  ProfileUiModelTest() {
    auto serial = busProperty("Serial", PropertyType::serial, false);
    auto readOnlyFlow = scaled("Flow", 0.001, 0);
    // Read-only through the service plug alone, which is why the editability test expects a
    // different answer for Flow over r4.
    readOnlyFlow.qvBusAccessModes.servicePlugAccessMode = AccessMode::availableReadOnly;
    // configuration() addresses these by index, so the order here and the indexes there must
    // change together. Unread gets no value there, which leaves the rule of NoInput without its
    // input.
    properties = {scaled("Temp", 0.1, -40), readOnlyFlow, busProperty("Level"), serial, busProperty("SelectNfcAccessType"), busProperty("Unread")};
    device = test::deviceProfileOf(properties);
    profile = std::make_shared<UiProfile>(test::uiProfileOf(kProfile, *device));
  }

  // Values are raw, before scaling: the default 500 becomes 10 °C and 250 becomes 0.25 m³/s.
  // nfcAccess lands in SelectNfcAccessType, where the tests use 1 for read-only access over NFC.
  DeviceConfiguration configuration(PhysicalChannel channel, bool powered, double nfcAccess = 0, double temp = 500) {
    PropertyToValueMap values;
    values.set(properties[0], NumberPropertyValue{temp});
    values.set(properties[1], NumberPropertyValue{250});
    values.set(properties[2], NumberPropertyValue{1});
    values.set(properties[3], SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-045")});
    values.set(properties[4], NumberPropertyValue{nfcAccess});
    auto metadata = std::make_shared<DeviceMetadata>("Actuator", SerialNumber::unknown(), powered, DeviceProfileOrigin::assets);
    return DeviceConfiguration(metadata, device, channel, values);
  }

  ProfileUiModel build(const DeviceConfiguration& config, bool simulated = false) {
    BuildProfileUiModelUseCase::Input input{executor, config, *profile, config.metadata()->isPowered(), settings};
    input.isSimulatedConnection = simulated;
    return BuildProfileUiModelUseCase(input, rounder).execute();
  }

  // Returns a reference into m, so a result built in the same expression may be used only until
  // that expression ends. An unknown name throws, which fails the test with the name.
  static const DisplayParameterUiModel& model(const ProfileUiModel& m, const std::string& name) {
    for (const auto& p : m.displayParameters)
      if (p.displayParameter.name == name) return p;
    throw std::out_of_range(name);
  }

  std::vector<DeviceProperty> properties;
  DeviceProfilePtr device;
  std::shared_ptr<UiProfile> profile;
  std::shared_ptr<test::RecordingLogger> jsLog = std::make_shared<test::RecordingLogger>();
  std::shared_ptr<IJavaScriptExecutor> executor = std::make_shared<JavaScriptExecutor>(JavaScriptLimits{}, jsLog);
  // With these units 10 °C becomes 50 °F and 0.25 m³/s becomes 900 m³/h in the hints, while the
  // parameter's value stays in the profile unit.
  units::UnitSettings settings = {{units::UnitCategory::temperature, units::Unit::degreeFahrenheit},
                                  {units::UnitCategory::waterFlow, units::Unit::m3PerHour}};
  std::shared_ptr<units::LocalizedNumberRounder> rounder =
      std::make_shared<units::LocalizedNumberRounder>([] { return std::string("de-DE"); });
};

TEST_F(ProfileUiModelTest, ValuesHintsAndHealthComeFromTheConfigurationAndTheRules) {
  const auto m = build(configuration(PhysicalChannel::servicePlug, true));
  // Hidden parameters are in this list too, with isVisible false, so its size equals the
  // profile's.
  ASSERT_EQ(m.displayParameters.size(), profile->parameters().size());
  const auto& temp = model(m, "Temp");
  EXPECT_EQ(std::get<double>(temp.value), 10.0);  // 500 * 0.1 - 40, in the profile unit
  EXPECT_EQ(temp.healthStatus, ParameterHealthState::ok);
  EXPECT_EQ(temp.displayTitle->en, "Temperature");
  EXPECT_EQ(temp.kind, WidgetType::number);
  EXPECT_EQ(temp.decimalDigits, 1);
  // Limits converted to the user's unit (m³/s -> m³/h, 3 decimals become 0) with the locale's comma.
  const auto& flow = model(m, "Flow");
  EXPECT_EQ(flow.inputHint->en, "0 \u2013 1800");
  EXPECT_EQ(flow.healthStatus, ParameterHealthState::noValue);  // no rule
  // Wildcards: converted, rounded, localised; unknown and empty names vanish; languages fall back.
  const auto& hint = *model(m, "FlowHint").inputHint;
  // The raw 500 goes to 10 °C and on to 50,0 °F; the raw 250 goes to 0.25 m³/s and on to 900 m³/h.
  // ${Missing} and ${} leave nothing behind, hence the trailing space.
  EXPECT_EQ(hint.en, "Between 50,0 and 900 - ");
  EXPECT_EQ(hint.de, "Zwischen 50,0");
  EXPECT_EQ(hint.fr, "Between 50,0 and 900 - ");
  // A rule that returns a word which is no health status gives unknown, distinct from noValue
  // where there is no rule.
  EXPECT_EQ(model(m, "FlowHint").healthStatus, ParameterHealthState::unknown);
  // Options by raw value and by the option's label from a rule; a raw number from the rule is no option.
  EXPECT_EQ(std::get<TranslatedString>(model(m, "Level").value).en, "High");
  EXPECT_EQ(model(m, "Level").options.size(), 2u);
  EXPECT_EQ(std::get<TranslatedString>(model(m, "LevelByRule").value).en, "High");
  EXPECT_EQ(std::get<TranslatedString>(model(m, "Serial").value).en, "01234-05678-123-045");
  EXPECT_EQ(std::get<std::string>(model(m, "Note").value), "Device 01234-05678-123-045");
  // A serial number not read yet (its placeholder) is no value, not a text of its groups.
  PropertyToValueMap unread;
  unread.set(properties[3], SerialNumberPropertyValue{SerialNumber::unknown()});
  EXPECT_FALSE(model(build(configuration(PhysicalChannel::servicePlug, true).updateProperties(unread)), "Serial").hasValue());
  EXPECT_FALSE(model(m, "Note").displayTitle);
  EXPECT_FALSE(model(m, "Alarm").isVisible);
  EXPECT_FALSE(model(m, "HiddenByNumber").isVisible);  // a number is no boolean
  // Its rule would return 5, but the input Unread has no value, and that decides.
  EXPECT_FALSE(model(m, "NoInput").hasValue());
}

TEST_F(ProfileUiModelTest, BrokenRulesFallBackWithoutStoppingTheBuild) {
  auto logger = std::make_shared<test::RecordingLogger>();
  const auto config = configuration(PhysicalChannel::servicePlug, true);
  const DeviceConfigurationPresentation presentation(config, true, false, executor, std::nullopt, logger);
  const auto& broken = profile->parameters().at(7);
  EXPECT_FALSE(presentation.getParameterValue(broken).isSuccess());
  EXPECT_FALSE(presentation.isVisible(broken.isVisible).isSuccess());
  EXPECT_FALSE(presentation.getParameterValue(profile->parameters().at(8)).isSuccess());  // input without value
  EXPECT_EQ(MapperHelper::getDeviceImage(profile->dataWidget(), presentation), "powered");
  const DeviceConfigurationPresentation unpowered(config, false, false, executor, std::nullopt, logger);
  // Without power the rule returns 7, which is no text, so there is no image.
  EXPECT_EQ(MapperHelper::getDeviceImage(profile->dataWidget(), unpowered), std::nullopt);
  // The list is compared whole and in call order, so moving or adding a failing call above changes
  // it. The failed visibility rule leaves no entry here.
  EXPECT_EQ(logger->texts(), (std::vector<std::string>{
                                 "Failed to execute getDisplayValue function on parameter \"Broken:\nthrow new Error('x');\".",
                                 "Failed to execute getDisplayValue function on parameter \"NoInput\".",
                                 "Failed to execute getDeviceImage function - \"7\""}));

  const auto m = build(config);
  EXPECT_FALSE(model(m, "Broken").isVisible);
  EXPECT_FALSE(model(m, "Broken").hasValue());
  // Sections: hidden parameters drop out, an empty or failing section disappears.
  ASSERT_EQ(m.dataWidgetUiModel.sections.size(), 1u);
  EXPECT_EQ(m.dataWidgetUiModel.sections[0].parameters.size(), 1u);
  EXPECT_EQ(m.dataWidgetUiModel.kpiParameters.size(), 2u);
  EXPECT_EQ(m.dataWidgetUiModel.deviceImage, "powered");
  ASSERT_TRUE(m.healthWidgetUiModel);
  EXPECT_EQ(m.healthWidgetUiModel->section.parameters.size(), 2u);
  // The first visible group: b, without its hidden parameter.
  ASSERT_TRUE(m.energyWidgetUiModel);
  // Group a is ruled out, so b is used, and c is not added although no rule hides it. Broken drops
  // out of b, leaving Flow.
  ASSERT_EQ(m.energyWidgetUiModel->parameters.size(), 1u);
  EXPECT_EQ(m.energyWidgetUiModel->parameters[0].displayParameter.name, "Flow");
  // Without power the model still exists but lists no parameters.
  EXPECT_TRUE(build(configuration(PhysicalChannel::servicePlug, false)).energyWidgetUiModel->parameters.empty());
}

TEST_F(ProfileUiModelTest, EditabilityAndButtonsFollowChannelPowerAndReadOnlyAccess) {
  struct Case {
    PhysicalChannel channel;
    bool powered;
    double nfcAccess;
    bool simulated;
    bool tempEditable, flowEditable, trend, commission, reset, readOnly;
  };
  // In these rows a read-only device needs both the NFC channel and access 1. Taking the power
  // away lifts the service-plug limit on Flow, and a simulated connection turns off the three
  // buttons while Temp stays editable.
  const Case cases[] = {
      {PhysicalChannel::servicePlug, true, 0, false, true, false, true, true, true, false},  // Flow read-only there
      {PhysicalChannel::servicePlug, false, 0, false, true, true, true, true, true, false},  // unpowered: editable
      {PhysicalChannel::r4, true, 0, false, true, true, true, true, true, false},
      {PhysicalChannel::nfc, true, 1, false, false, false, true, false, false, true},        // read-only over NFC
      {PhysicalChannel::servicePlug, true, 1, false, true, false, true, true, true, false},  // only NFC counts
      {PhysicalChannel::servicePlug, true, 0, true, true, false, false, false, false, false},  // demo mode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << toString(c.channel) << " powered " << c.powered << " access " << c.nfcAccess
                                      << " simulated " << c.simulated);
    const auto m = build(configuration(c.channel, c.powered, c.nfcAccess), c.simulated);
    EXPECT_EQ(m.isDeviceReadOnly, c.readOnly);
    EXPECT_EQ(model(m, "Temp").editable, c.tempEditable);
    EXPECT_EQ(model(m, "Flow").editable, c.flowEditable);
    EXPECT_EQ(model(m, "Trend").isEnabled, c.trend);
    // Trend has the same action as Commission yet stays enabled over read-only NFC, so the action
    // alone does not decide; the name or the title makes the difference.
    EXPECT_EQ(model(m, "Commission").isEnabled, c.commission);
    EXPECT_EQ(model(m, "Reset").isEnabled, c.reset);
  }
}

TEST_F(ProfileUiModelTest, AnEnumWithoutOptionsEndsTheBuild) {
  // The profile is created outside the try block, so reading it must succeed and the exception has
  // to come from the use case.
  const auto broken = test::uiProfileOf(
      "deviceDescription: D\ndemoModeFamily: Air\ndemoModeDefault: false\nstrings: []\n"
      "parameters:\n  - {name: Level, displayType: Enum}\n"
      "deviceDataWidgetConfiguration: {kpiDatapoints: [], getDeviceImage: x, deviceDataSections: []}\n",
      *device);
  BuildProfileUiModelUseCase::Input input{executor, configuration(PhysicalChannel::r4, true), broken, true, settings};
  try {
    BuildProfileUiModelUseCase(input, rounder).execute();
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid UI profile");
  }
}

}  // namespace
}  // namespace halvex
