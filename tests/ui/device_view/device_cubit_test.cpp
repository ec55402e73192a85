/*
 * Drives the device view's cubit on a small simulated device, and checks the helper that turns
 * parameter values into text in a preferred unit. Tests build the cubit through make, call its
 * handlers or push into the fixture's sources, then read the state at once. Three forms of a value
 * are kept apart: the raw number, such as 215, the value in the profile's unit, 21.5, and the text
 * in the user's unit.
 */
#include <gtest/gtest.h>

#include "device_view_fixture.h"
#include "support/event_loop.h"
#include "ui/device_view/display_parameter_with_preferred_unit.h"

namespace halvex::ui {
namespace {

// The device view's state holder for a demo device: no live reads, everything else as for a real one.
class DeviceCubitTest : public ::testing::Test {
protected:
  // The connection type is set before create so that the cubit starts as a demo. Events are
  // drained before the listener is added, which keeps start-up states out of the list; tests that
  // look at states still clear it first, since their own earlier calls are recorded too.
  std::shared_ptr<DeviceCubit> make(bool generatedProfile = false) {
    device = test::smallSimulatedDevice(generatedProfile);
    connectionType->setConnectionType(ConnectionType::simulation);
    auto cubit = DeviceCubit::create({.device = device,
                                      .configuration = test::smallConfiguration(*device),
                                      .connector = nullptr,
                                      .connectionTypeService = connectionType,
                                      .javaScriptExecutor = executor,
                                      .text = [](const TranslatedString& t) { return std::optional<std::string>(t.en); },
                                      .sources = sources.sources(),
                                      .debugData = debugData,
                                      .operationStatus = nullptr,
                                      .makeDeviceServices = nullptr,
                                      .reopenUsbGateway = nullptr,
                                      .rounder = nullptr,
                                      .timings = {}});
    test::drainEvents();
    subscription.add(cubit->stream().listen([this](const DeviceState& s) { states.push_back(s); }));
    return cubit;
  }
  static const DisplayParameterUiModel& model(const DeviceState& s, const std::string& name) {
    return model(*s.profileUiModel, name);
  }
  // The result refers into the model passed in, so copy what must outlive it. An unknown name
  // throws and so fails the test.
  static const DisplayParameterUiModel& model(const ProfileUiModel& m, const std::string& name) {
    for (const auto& p : m.displayParameters)
      if (p.displayParameter.name == name) return p;
    throw std::out_of_range(name);
  }
  static const DisplayParameter& parameter(const DeviceState& s, const std::string& name) {
    return model(s, name).displayParameter;
  }
  // Gives the raw number pending for a parameter, so a Temp of 30.5 reads as 305, and null when
  // there is no change. A change of a text property would throw from std::get.
  static std::optional<double> change(const DeviceState& s, const std::string& name) {
    for (const auto& [p, v] : s.deviceConfigurationChanges)
      if (p.name == name) return std::get<NumberPropertyValue>(v).value;
    return std::nullopt;
  }

  std::shared_ptr<SimulatedDevice> device;
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::shared_ptr<IJavaScriptExecutor> executor = std::make_shared<JavaScriptExecutor>();
  test::DeviceViewSourcesForTest sources;
  std::shared_ptr<test::RecordingDebugData> debugData = std::make_shared<test::RecordingDebugData>();
  std::vector<DeviceState> states;
  // Declared last so that it is destroyed before states, which its listener writes to through
  // this.
  SubscriptionBag subscription;
};

TEST_F(DeviceCubitTest, StartsOnTheDataOverviewAndMovesBetweenContentsAsAsked) {
  auto cubit = make();
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceData);
  EXPECT_FALSE(cubit->state().isLive);  // a demo device is never read live
  EXPECT_EQ(cubit->state().profileUiModel, cubit->state().initialProfileUiModel);

  cubit->onWriteFlowStarted();  // a demo device shows no writing page
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceData);
  cubit->onShowDeviceParameters();
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceParameters);
  cubit->onShowUiModels();
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceData);

  // Emptied so that the four states below come from the two calls alone: modal up, modal down,
  // scroll up, scroll down.
  states.clear();
  cubit->onShowDeviceParametersModal();
  cubit->scrollToHealthWidget();
  ASSERT_EQ(states.size(), 4u);  // each one-shot flag is up in exactly one state
  EXPECT_TRUE(states[0].showDeviceParametersModal);
  EXPECT_EQ(states[0].deviceStateStatus, DeviceStateStatus::showDeviceParameters);
  EXPECT_FALSE(states[1].showDeviceParametersModal);
  EXPECT_TRUE(states[2].scrollToHealthWidget);
  EXPECT_FALSE(states[3].scrollToHealthWidget);

  // The type changes under a cubit that already exists, and the same call that did nothing above
  // now opens the writing page.
  connectionType->setConnectionType(ConnectionType::usb);
  cubit->onWriteFlowStarted();
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::writing);
  EXPECT_EQ(toString(cubit->state().deviceStateStatus), "DeviceStateStatus.writing");
}

TEST_F(DeviceCubitTest, AGeneratedProfileShowsTheParameterListAndStaysThere) {
  auto cubit = make(/*generatedProfile=*/true);
  EXPECT_TRUE(cubit->state().isUiProfileGenerated);
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceParameters);
  cubit->onShowUiModels();
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceParameters);
}

TEST_F(DeviceCubitTest, EditsAreCollectedShownAndRevertedAndAnEditBackToTheDeviceValueIsNoChange) {
  auto cubit = make();
  const auto temp = parameter(cubit->state(), "Temp");
  // A comma is taken as decimal separator as well as a point. The raw value is ten times the shown
  // one: 30.5 is stored as 305, just as the device's 215 shows as 21.5.
  cubit->onPropertyChanged(temp, "30,5");
  EXPECT_EQ(change(cubit->state(), "Temp"), 305);
  EXPECT_TRUE(cubit->state().hasChanges());
  EXPECT_EQ(model(cubit->state(), "Temp").value, ParameterValue(30.5));
  EXPECT_EQ(model(*cubit->state().initialProfileUiModel, "Temp").value, ParameterValue(21.5));
  EXPECT_EQ(model(*cubit->state().heldProfileUiModel, "Temp").value, ParameterValue(21.5)) << "the device holds it still";

  // Mode is given as its raw int64_t, not as text, and enters the changes unscaled.
  cubit->onPropertyChanged(parameter(cubit->state(), "Mode"), int64_t{1});
  EXPECT_EQ(change(cubit->state(), "Mode"), 1);
  cubit->onPropertyChanged(temp, "abc");  // no change set: nothing happens
  EXPECT_EQ(change(cubit->state(), "Temp"), 305);

  // 21.5 becomes 215, equal to what the device holds, so the entry is removed rather than kept as
  // a change to the same value.
  cubit->onPropertyChanged(temp, "21.5");  // the device's own value again
  EXPECT_FALSE(change(cubit->state(), "Temp"));
  EXPECT_TRUE(cubit->state().hasChanges());  // Mode still differs
  cubit->onPropertyChanged(parameter(cubit->state(), "Mode"), int64_t{0});
  EXPECT_TRUE(cubit->state().deviceConfigurationChanges.empty());
  EXPECT_FALSE(cubit->state().hasChanges());

  cubit->onPropertyChanged(temp, "99");
  // Revert drops the pending configuration together with the list of changes, after which the
  // shown, initial and held models agree again.
  cubit->onRevert();
  EXPECT_FALSE(cubit->state().newDeviceConfiguration);
  EXPECT_TRUE(cubit->state().deviceConfigurationChanges.empty());
  EXPECT_EQ(model(cubit->state(), "Temp").value, ParameterValue(21.5));
  EXPECT_EQ(cubit->state().initialProfileUiModel, cubit->state().profileUiModel);
  EXPECT_EQ(cubit->state().heldProfileUiModel, cubit->state().profileUiModel);
}

TEST_F(DeviceCubitTest, SettingsAndSignInRebuildTheModelsAndKeepPendingEditsVisible) {
  auto cubit = make();
  cubit->onPropertyChanged(parameter(cubit->state(), "Temp"), "30");
  // A new unit setting arrives while an edit is pending, and the edit must survive it: 30 stays
  // 30.0 in the model and 300 in the changes.
  sources.unitSettings.add({{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}});
  // The model keeps the profile unit; the panels show it in the preferred one.
  EXPECT_EQ(model(cubit->state(), "Temp").value, ParameterValue(30.0));
  // 30 degrees Celsius become 30 × 9 / 5 + 32 = 86, written with a point and one decimal for
  // en-US.
  const units::LocalizedNumberRounder rounder([] { return std::string("en-US"); });
  EXPECT_EQ(DisplayParameterWithPreferredUnit::getConvertedValue({}, model(cubit->state(), "Temp"),
                                                                 cubit->state().unitSettings, rounder),
            "86.0");
  EXPECT_EQ(change(cubit->state(), "Temp"), 300);

  cloud::HalvexCloudUserDto user;
  user.id = "u-1";
  sources.users.add(user);
  EXPECT_EQ(cubit->state().user, user);
  sources.users.add(std::nullopt);
  EXPECT_FALSE(cubit->state().user);

  sources.debugMode.add(true);
  sources.showRawData.add(true);
  sources.workflowsForDemoMode.add(true);
  EXPECT_TRUE(cubit->state().debugModeActive);
  EXPECT_TRUE(cubit->state().showRawDataButton);
  EXPECT_TRUE(cubit->state().areWorkflowsEnabledForDemoMode);
  EXPECT_EQ(change(cubit->state(), "Temp"), 300);
  // Rebuilt with the settings too, the held model keeps the device's value.
  EXPECT_EQ(model(*cubit->state().heldProfileUiModel, "Temp").value, ParameterValue(21.5));
  EXPECT_EQ(cubit->state().heldProfileUiModel, cubit->state().initialProfileUiModel);

  cubit->onShowAllKpisChanged(true);
  EXPECT_TRUE(cubit->state().showAllKpis);
  EXPECT_EQ(sources.storedShowAllKpis, std::vector<bool>{true});
}

TEST_F(DeviceCubitTest, WriteAndWorkflowResultsBecomeTheCurrentValuesAndEndTheEdits) {
  auto cubit = make();
  cubit->onPropertyChanged(parameter(cubit->state(), "Temp"), "40");
  // Taken before the write is reported, because success ends the edits; the assertion guards the
  // dereference.
  const auto written = cubit->state().newDeviceConfiguration;
  ASSERT_TRUE(written);
  // The written configuration becomes the new base, so 40 is no longer a change but the initial
  // value, and the view goes to the parameter list.
  cubit->onWriteSuccess(*written);
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceParameters);
  EXPECT_FALSE(cubit->state().hasChanges());
  EXPECT_EQ(model(*cubit->state().initialProfileUiModel, "Temp").value, ParameterValue(40.0));

  cubit->onPropertyChanged(parameter(cubit->state(), "Temp"), "50");
  // The configuration passed still holds 40, so the pending 50 is dropped. Unlike a write, a
  // workflow leads to the data overview.
  cubit->onWorkflowSuccess(cubit->state().currentDeviceConfiguration);
  EXPECT_EQ(cubit->state().deviceStateStatus, DeviceStateStatus::showDeviceData);
  EXPECT_TRUE(cubit->state().deviceConfigurationChanges.empty());
  EXPECT_EQ(model(cubit->state(), "Temp").value, ParameterValue(40.0));
}

TEST_F(DeviceCubitTest, SearchFiltersByTitleIgnoringCaseAndDiacritics) {
  auto cubit = make();
  const auto names = [](const FilteredParameters& f) {
    std::vector<std::string> out;
    for (const auto& [section, parameters] : f)
      for (const auto& p : parameters) out.push_back(p.displayParameter.name);
    return out;
  };
  EXPECT_EQ(names(cubit->state().filteredParameters), (std::vector<std::string>{"Temp", "Mode", "Name"}));
  // "TEMPER" is longer than the name Temp, so the match must come from the title. "é" is folded to
  // "e" and finds all three, and an empty text lifts the filter.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"TEMPER", {"Temp"}}, {"temperature", {"Temp"}}, {"é", {"Temp", "Mode", "Name"}}, {"mo", {"Mode"}}, {"nothing", {}}, {"", {"Temp", "Mode", "Name"}}};
  for (const auto& [text, expected] : cases) {
    cubit->onSearchTextChanged(text);
    EXPECT_EQ(names(cubit->state().filteredParameters), expected) << text;
  }
  // The loop ended on the empty text, so repeating it changes nothing and must emit no state.
  states.clear();
  cubit->onSearchTextChanged("");
  EXPECT_TRUE(states.empty());
  cubit->onSearchTextChanged("nothing");
  EXPECT_TRUE(cubit->state().filteredParameters.empty());
}

TEST_F(DeviceCubitTest, RawDataListsEveryValueButTheChipSecrets) {
  auto cubit = make();
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& row : cubit->state().rawDataUiModel->parameters)
    rows.emplace_back(row.displayParameter.name, textForm(row.value));
  // Raw means unscaled, 215 and not 21.5. The list is wider than the parameter list, which lacks
  // Ratio, and has its own order; one value too many would fail the comparison.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Temp", "215"}, {"Name", "Pump"}, {"Mode", "0"}, {"Ratio", "7"}}));
  EXPECT_EQ(rawValueText(NumberPropertyValue{7.25}), "7.25");
  EXPECT_EQ(rawValueText(NumberPropertyValue{-3}), "-3");
}

TEST_F(DeviceCubitTest, CloseForgetsTheDeviceAndDropsEverythingAfterwards) {
  auto cubit = make();
  cubit->close();
  // Exactly one update is expected over the cubit's whole life, so a repeated one would fail too.
  EXPECT_EQ(debugData->updates, std::vector<bool>{false});
  // Cleared after close, so a state that close itself emits does not count. A settings stream and
  // direct calls are both tried, and neither may emit one.
  states.clear();
  sources.unitSettings.add({{units::UnitCategory::temperature, units::Unit::kelvin}});
  cubit->onPropertyChanged(parameter(cubit->state(), "Temp"), "30");
  cubit->onShowDeviceParameters();
  EXPECT_TRUE(states.empty());
}

TEST_F(DeviceCubitTest, ASignalOfTheLinkGivesHapticFeedback) {
  auto cubit = make();
  // Two changes are reported but one success is expected, so a change of state alone is not
  // enough.
  sources.connectionStates->onConnectionStateChanged(ConnectionState::connected);
  sources.connectionStates->onConnectionStateChanged(ConnectionState::connectionLost);
  EXPECT_EQ(sources.hapticSuccesses, 1);
}

TEST(DisplayParameterWithPreferredUnit, ShowsNumbersInThePreferredUnitWithTheLocalesSeparator) {
  const units::LocalizedNumberRounder german([] { return std::string("de-DE"); });
  const units::UnitSettings fahrenheit{{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}};
  const auto number = [](ParameterValue value, std::optional<TranslatedString> unit) {
    DisplayParameterUiModel m;
    m.kind = WidgetType::number;
    m.value = std::move(value);
    m.displayParameter.decimalDigits = 2;
    m.displayParameter.displayUnit = unit;
    m.decimalDigits = 2;
    return m;
  };
  const auto celsius = TranslatedString::simple("°C");
  const auto percent = TranslatedString::simple("%");
  // Later checks pick cases[0] and cases[3] by index, so new rows belong at the end. A missing
  // value gives "-" but keeps its unit; 100 °C gives 100 × 9 / 5 + 32 = 212 with the German comma.
  const struct {
    DisplayParameterUiModel model;
    units::UnitSettings settings;
    std::string text;
    std::optional<std::string> unit;
  } cases[] = {
      {number(std::monostate{}, celsius), {}, "-", "°C"},
      {number(1.5, std::nullopt), {}, "1.50", std::nullopt},  // no unit: "." even in German
      {number(1.5, percent), {}, "1,50", "%"},
      {number(100.0, celsius), fahrenheit, "212,00", "°F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayParameterWithPreferredUnit::getConvertedValue({}, c.model, c.settings, german), c.text);
    EXPECT_EQ(DisplayParameterWithPreferredUnit::getPreferredUnit({}, c.model, c.settings), c.unit);
  }
  // The number property helpers treat a missing value as 0, where getConvertedValue gives "-".
  EXPECT_EQ(DisplayParameterWithPreferredUnit::getConvertedStringValueFromNumberProperty(cases[0].model, {}, german), "0");
  EXPECT_EQ(DisplayParameterWithPreferredUnit::getConvertedValueFromNumberProperty(cases[0].model, {}), 0);
  EXPECT_EQ(DisplayParameterWithPreferredUnit::getConvertedValueFromNumberProperty(cases[3].model, fahrenheit), 212);
  // Text takes no part in unit conversion: the string comes back as it is and the unit is null.
  DisplayParameterUiModel text;
  text.kind = WidgetType::text;
  text.value = std::string("Pump");
  EXPECT_EQ(DisplayParameterWithPreferredUnit::getConvertedValue({}, text, {}, german), "Pump");
  EXPECT_FALSE(DisplayParameterWithPreferredUnit::getPreferredUnit({}, text, {}));
}

}  // namespace
}  // namespace halvex::ui
