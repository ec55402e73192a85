/*
 * Follows an edit from what the user types to the value a change set holds for the device. The
 * fixture describes one device with its data points and current values; a test makes a display
 * parameter for a data point, wraps it with the typed value in an input and runs
 * DevicePropertyChangedUseCase on it. The new value is found either directly, by converting and
 * rounding, or by the parameter's setDeviceValues script. Separate recording loggers show whether
 * the calculator or the script executor refused an edit. Range check, length cut, input sanitizer
 * and address rules are also tested on their own.
 */
#include <gtest/gtest.h>

#include "../../../domain/profiles/ui_profile/ui_profile_test_support.h"
#include "application/use_cases/unit/localized_number_rounder.h"
#include "application/use_cases/value_editing/apply_max_length_use_case.h"
#include "application/use_cases/value_editing/device_property_changed_use_case.h"
#include "application/use_cases/value_editing/entered_number_range.h"
#include "application/use_cases/value_editing/number_input_sanitizer.h"
#include "domain/profiles/device_profile/ip_address_property.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::busProperty;

// The byte count limits how much text the data point holds, and the coding decides which
// characters fit and how many bytes each one takes.
DeviceProperty stringProperty(const std::string& name, int64_t bytes, StringCodingPtr coding) {
  auto p = busProperty(name, PropertyType::string);
  p.numberOfBytes = bytes;
  p.stringPropertyEncoderDecoder = std::move(coding);
  return p;
}

// One device with a data point of every kind the edits reach.
class ValueEditingTest : public ::testing::Test {
protected:
  ValueEditingTest() {
    auto scaled = busProperty("Scaled");
    // A raw value r stands for r * 0.5 + 10, so the raw 0 below is shown as 10.
    scaled.offset = 10;
    scaled.scaling = 0.5;
    auto real = busProperty("Real", PropertyType::real);
    real.decimalPlaces = 2;
    auto ip = stringProperty("SetIpGateway", 4, std::make_shared<Ipv4EncoderDecoder>());
    properties = {busProperty("Temp"), scaled, busProperty("Mode"), busProperty("Other"), real,
                  stringProperty("Name", 6, Latin1EncoderDecoder::instance()), ip,
                  busProperty("Serial", PropertyType::serial),
                  stringProperty("ModuleIp", 4, std::make_shared<Ipv4EncoderDecoder>())};
    // Data points are picked by position, so one inserted in the middle of properties shifts the
    // indexes here. The numbers matter to the tests too: an edit that ends at the held value gives
    // no change, for instance 20 for Temp.
    values = {{properties[0], NumberPropertyValue{20}},       {properties[1], NumberPropertyValue{0}},
              {properties[2], NumberPropertyValue{0}},        {properties[3], NumberPropertyValue{1}},
              {properties[4], NumberPropertyValue{1.5}},      {properties[5], StringPropertyValue{"abc"}},
              {properties[6], StringPropertyValue{"10.0.0.1"}},
              {properties[7], SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-045")}},
              {properties[8], StringPropertyValue{"10.0.0.2"}}};
  }

  // Built from the current members on each call, so a test may replace properties and values as
  // long as it does so before calling input().
  DeviceConfiguration configuration() const {
    auto metadata = std::make_shared<DeviceMetadata>("T", SerialNumber::unknown(), true, DeviceProfileOrigin::assets);
    return DeviceConfiguration(metadata, test::deviceProfileOf(properties), PhysicalChannel::servicePlug, values);
  }
  // The reference points into properties and is lost when that vector is replaced. An unknown name
  // throws, which ends the test at the wrong name.
  const DeviceProperty& property(const std::string& name) const {
    for (const auto& p : properties)
      if (p.name == name) return p;
    throw std::out_of_range(name);
  }
  DisplayParameter parameter(const std::string& name, DisplayType type = DisplayType::numberType) const {
    DisplayParameter p;
    p.name = name;
    p.displayType = type;
    // The same single data point is read and written, which is what an edit without a script
    // needs.
    p.inputDeviceProperties = p.outputDeviceProperties = {property(name)};
    return p;
  }

  // Works on its own copy of the input, so a test can change one field and run the same input
  // again. An empty result means that there is nothing to write.
  std::optional<ChangeSet> edit(DevicePropertyChangedUseCase::Input input) {
    input.javaScriptExecutor = executor;
    return DevicePropertyChangedUseCase(std::move(input), logger, calculatorLogger, executorLogger).execute();
  }
  DevicePropertyChangedUseCase::Input input(DisplayParameter p, ScriptValue value) const {
    DevicePropertyChangedUseCase::Input in{.isDevicePowered = true, .configuration = configuration(), .parameter = std::move(p)};
    in.newValue = std::move(value);
    return in;
  }
  // The one value the edit gives that data point; none when the edit changes nothing.
  std::optional<DevicePropertyValue> single(const std::optional<ChangeSet>& changes, const std::string& name) {
    if (!changes) return std::nullopt;
    // Also catches an edit that touches a second data point by mistake.
    EXPECT_EQ(changes->size(), 1u);
    return changes->get(property(name));
  }

  std::vector<DeviceProperty> properties;
  PropertyToValueMap values;
  std::shared_ptr<IJavaScriptExecutor> executor = std::make_shared<JavaScriptExecutor>();
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>();
  std::shared_ptr<test::RecordingLogger> calculatorLogger = std::make_shared<test::RecordingLogger>();
  std::shared_ptr<test::RecordingLogger> executorLogger = std::make_shared<test::RecordingLogger>();
};

// Comma and point both separate decimals, and spaces around the number are dropped. Halves round
// away from zero: 12.5 gives 13 and -21.5 gives -22. Text that is not entirely a number, such as
// "12a", gives no change instead of a partial value. Real can hold two decimals, but a row that
// shows one turns 3.14159 into 3.1.
TEST_F(ValueEditingTest, NumbersTypedWithCommaOrPointBecomeRoundedRawValues) {
  auto temp = parameter("Temp");
  auto oneDecimal = parameter("Real");
  oneDecimal.decimalDigits = 1;
  const struct {
    DisplayParameter parameter;
    ScriptValue typed;
    std::optional<double> raw;  // none: no change
  } cases[] = {
      {temp, "12,5", 13},          {temp, "12.5", 13},   {temp, 21.5, 22},         {temp, "-21,5", -22},
      {temp, " 7 ", 7},            {temp, "", {}},       {temp, "abc", {}},        {temp, "12a", {}},
      {temp, "20", {}},  // the device's value already
      {parameter("Scaled"), "20", 20},  // (20 - offset 10) / scaling 0.5
      {oneDecimal, "3,14159", 3.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter.name + " " + toString(c.typed));
    const auto name = c.parameter.property()->name;
    const auto value = single(edit(input(c.parameter, c.typed)), name);
    if (!c.raw) {
      EXPECT_FALSE(value);
    } else {
      ASSERT_TRUE(value);
      EXPECT_DOUBLE_EQ(std::get<NumberPropertyValue>(*value).value, *c.raw);
    }
  }
}

// The upper limit of 100 °C is 212 °F, so 250 typed in Fahrenheit is held at the limit and written
// as 100. Between the limits, 122 °F becomes (122 - 32) / 1.8 = 50.
TEST_F(ValueEditingTest, LimitsAreComparedInThePreferredUnitAndTheValueGoesBackToTheProfileUnit) {
  auto temp = parameter("Temp");
  temp.displayUnit = TranslatedString::simple("°C");
  temp.minValue = 0;
  temp.maxValue = 100;
  const units::UnitSettings fahrenheit{{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}};
  const struct {
    ScriptValue typed;
    bool inBaseUnit;
    double raw;
  } cases[] = {{"250", false, 100}, {"-40", false, 0}, {"122", false, 50}, {"150", true, 100}, {"-3", true, 0}, {"50", true, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.typed) + (c.inBaseUnit ? " in the profile unit" : " in Fahrenheit"));
    auto in = input(temp, c.typed);
    in.unitSettings = fahrenheit;
    // When set, the number is taken in the profile unit in spite of the Fahrenheit preference: 50
    // stays 50, where a conversion would have made it 10.
    in.valueIsInBaseUnit = c.inBaseUnit;
    const auto value = single(edit(in), "Temp");
    ASSERT_TRUE(value);
    EXPECT_DOUBLE_EQ(std::get<NumberPropertyValue>(*value).value, c.raw);
  }
}

// A number typed in another unit is converted once and rounded once, to the data point's own step
// in its own unit: what is written reads back as the nearest the data point holds to what was typed.
// A plain 4-byte real in m³/h with one decimal (the actuator's maximum air flow), a fixpoint flow in
// tenths of m³/h, and a water flow in m³/s with six decimals; the read-back is what the row shows.
TEST_F(ValueEditingTest, ANumberTypedInAnotherUnitIsWrittenAsTheNearestTheDataPointHolds) {
  auto airflow = busProperty("AirflowMax", PropertyType::real);
  airflow.numberOfBytes = 4;
  auto reference = busProperty("VolumeFlowReference");
  reference.offset = 0;
  // One raw step is a tenth of a unit, so the held 7500 stands for 750.0 m³/h.
  reference.scaling = 0.1;
  reference.decimalPlaces = 1;
  auto water = busProperty("WaterFlow", PropertyType::real);
  water.numberOfBytes = 4;
  // Replaces the fixture's device; this has to come before parameter() and input(), which look the
  // data points up here.
  properties = {airflow, reference, water};
  values = {{airflow, NumberPropertyValue{1250.5}}, {reference, NumberPropertyValue{7500}}, {water, NumberPropertyValue{0}}};
  const auto in = [this](const std::string& name, const char* unit, int digits) {
    auto p = parameter(name);
    p.displayUnit = TranslatedString::simple(unit);
    p.decimalDigits = digits;
    return p;
  };
  // Named variables, because the cases below keep references to the rows.
  const auto airflowRow = in("AirflowMax", "m\u00b3/h", 1);
  const auto referenceRow = in("VolumeFlowReference", "m\u00b3/h", 1);
  const auto waterRow = in("WaterFlow", "m\u00b3/s", 6);
  using units::Unit;
  using units::UnitCategory;
  // 100.1 l/s is 360.36 m³/h, written as 360.4, which reads back as 100.11 l/s. 1500 l/h is
  // 0.00041666... m³/s, written with six decimals as 0.000417, which reads back as 1501 l/h. The
  // difference is the step of the data point, not a second rounding.
  const struct {
    const DisplayParameter& row;
    Unit unit;
    const char* typed;
    double written;  // the data point's value
    const char* readBack;
  } cases[] = {
      {airflowRow, Unit::litersPerSecond, "250,5", 901.8, "250.50 l/s"},
      {airflowRow, Unit::litersPerSecond, "250.5", 901.8, "250.50 l/s"},
      {airflowRow, Unit::litersPerSecond, "100.1", 360.4, "100.11 l/s"},
      {airflowRow, Unit::litersPerSecond, "27", 97.2, "27.00 l/s"},
      {airflowRow, Unit::cubicFeetPerMinute, "100", 169.9, "100.00 cfm"},
      {airflowRow, Unit::cubicFeetPerMinute, "250,5", 425.6, "250.50 cfm"},
      {airflowRow, Unit::m3PerHour, "901.84", 901.8, "901.8 m\u00b3/h"},
      // 699.948 m³/h: the nearest tenth is 699.9, not 700.0 by way of 699.95.
      {referenceRow, Unit::litersPerSecond, "194.43", 6999, "194.42 l/s"},
      {referenceRow, Unit::cubicFeetPerMinute, "441.4", 7499, "441.37 cfm"},
      {waterRow, Unit::litersPerHour, "1500", 0.000417, "1501 l/h"},
      {waterRow, Unit::litersPerHour, "250000", 0.069444, "249998 l/h"},
  };
  // Fixed to English, so that the expected texts have a decimal point whatever the language of the
  // machine.
  const units::LocalizedNumberRounder rounder([] { return std::string("en"); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.name + " " + c.typed + " " + units::unitSymbol(c.unit));
    // The preference counts only under the category of the row. Liters per hour is the one water
    // unit in the cases, so another water unit would need this condition extended.
    const units::UnitSettings settings{{c.unit == Unit::litersPerHour ? UnitCategory::waterFlow : UnitCategory::airFlow, c.unit}};
    auto typed = input(c.row, std::string(c.typed));
    typed.unitSettings = settings;
    const auto value = single(edit(typed), c.row.name);
    ASSERT_TRUE(value);
    const double written = std::get<NumberPropertyValue>(*value).value;
    EXPECT_DOUBLE_EQ(written, c.written);
    // What the device gives back: a 4-byte real, or the raw steps of the fixpoint.
    const auto property = c.row.property();
    ASSERT_TRUE(property);
    // The cast to float brings in the precision a 4-byte real loses. The scaled branch leaves out
    // the offset, which is right only while the scaled data point here has offset 0.
    const double held = property->scaling ? written * *property->scaling : static_cast<double>(static_cast<float>(written));
    const std::string shown = rounder.roundAndFormat(c.row, settings, units::UnitConverter(settings).convert(c.row, held)) +
                              " " + units::unitSymbol(c.unit);
    EXPECT_EQ(shown, c.readBack);
  }
}

// The input row asks again for a number beyond a limit rather than writing the limit instead; the
// limits are the ones the hint shows, in the unit typed in.
TEST(EnteredNumberOutOfRange, NamesTheLimitPassedInTheUnitTypedIn) {
  DisplayParameter percent;
  percent.name = "SetPoint";
  percent.displayUnit = TranslatedString::simple("%");
  percent.decimalDigits = 2;
  percent.minValue = 0;
  percent.maxValue = 100;
  // Copied once percent is complete, so celsius keeps its maximum of 100 and differs only in unit,
  // digits and minimum.
  DisplayParameter celsius = percent;
  celsius.displayUnit = TranslatedString::simple("°C");
  celsius.decimalDigits = 1;
  celsius.minValue = 0.55;
  DisplayParameter open = percent;
  open.minValue.reset();
  open.maxValue.reset();
  const units::UnitSettings fahrenheit{{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}};
  // The limit is rounded to the digits shown, but the typed number is not: 100.001 is refused
  // although it would show as 100.00. Text that is no number is not out of range either, so it
  // passes here, as does any number when there are no limits.
  const struct {
    const DisplayParameter* parameter;
    units::UnitSettings settings;
    const char* typed;
    std::optional<bool> aboveMaximum;  // none: accepted
    // Compared only when a limit was passed; the zeros of the accepted cases are fillers.
    double limit;
  } cases[] = {
      {&percent, {}, "150", true, 100},        {&percent, {}, "100", std::nullopt, 0},
      {&percent, {}, "100,001", true, 100},    {&percent, {}, "-5", false, 0},
      {&percent, {}, "0", std::nullopt, 0},    {&percent, {}, "abc", std::nullopt, 0},
      {&percent, {}, "", std::nullopt, 0},     {&open, {}, "1e9", std::nullopt, 0},
      // 100 °C is 212 °F; 0.55 °C is 32.99 °F, shown (and accepted) as 33.0 at one decimal.
      {&celsius, fahrenheit, "212", std::nullopt, 0}, {&celsius, fahrenheit, "212.5", true, 212},
      {&celsius, fahrenheit, "33", std::nullopt, 0},  {&celsius, fahrenheit, "32.9", false, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " for " + c.parameter->displayUnit->en);
    const auto outside = enteredNumberOutOfRange(*c.parameter, c.settings, c.typed);
    ASSERT_EQ(outside.has_value(), c.aboveMaximum.has_value());
    // An accepted number has no limit to compare, and outside must not be dereferenced.
    if (!outside) continue;
    EXPECT_EQ(outside->aboveMaximum, *c.aboveMaximum);
    EXPECT_DOUBLE_EQ(outside->limit, c.limit);
  }
}

// An integer is a position in the list, not the key: position 2 is the third option and writes its
// key 7. A position past the end or a name that no option has gives no change.
TEST_F(ValueEditingTest, OptionsAreChosenByPositionOrLabelName) {
  auto mode = parameter("Mode", DisplayType::enumType);
  // The label's name differs from its text, so that a match on "opt_High" shows that the name is
  // compared and not the text "High".
  auto label = [](const char* name) {
    auto t = TranslatedString::simple(name);
    t.name = std::string("opt_") + name;
    return t;
  };
  mode.enumValues = {{{0, label("Off")}, {5, label("Low")}, {7, label("High")}}};
  const struct {
    ScriptValue chosen;
    std::optional<double> key;
  } cases[] = {{int64_t{2}, 7}, {int64_t{1}, 5}, {"opt_High", 7}, {int64_t{0}, {}} /* held already */,
               {int64_t{3}, {}}, {"opt_Missing", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.chosen));
    const auto value = single(edit(input(mode, c.chosen)), "Mode");
    if (!c.key) {
      EXPECT_FALSE(value);
    } else {
      ASSERT_TRUE(value);
      EXPECT_EQ(std::get<NumberPropertyValue>(*value).value, *c.key);
    }
  }
  // With no options at all, even position 0 has nothing to choose.
  auto noOptions = parameter("Mode", DisplayType::enumType);
  EXPECT_FALSE(edit(input(noOptions, int64_t{0})));
}

// Trimming comes before cutting, so "Plant room" cut to six bytes keeps the space at its end. A
// text that is blank after trimming gives no change unless returnEmptyString is set. An incomplete
// or out-of-range address gives no change either, so the device keeps the one it has.
TEST_F(ValueEditingTest, TextsAreTrimmedCutToTheDataPointAndAddressesCheckedNeverZeroed) {
  const struct {
    std::string parameter;
    std::string typed;
    bool returnEmptyString;
    std::optional<std::string> written;
  } cases[] = {
      {"Name", "  Pump  ", false, "Pump"},
      {"Name", "Plant room", false, "Plant "},  // six bytes hold
      {"Name", "ab€cd", false, "ab"},           // the coding cannot hold the euro sign
      {"Name", "   ", false, {}},
      {"Name", "", true, ""},
      {"SetIpGateway", "192.168.1.10", false, "192.168.1.10"},
      {"SetIpGateway", " 192.168.1.10 ", false, "192.168.1.10"},
      {"SetIpGateway", "192.168.1", false, {}},
      {"SetIpGateway", "300.1.1.1", false, {}},
      {"ModuleIp", "10.1.2.3", false, "10.1.2.3"},  // coded as an address under another name
      {"ModuleIp", "10.1.2", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter + " '" + c.typed + "'");
    auto in = input(parameter(c.parameter, DisplayType::stringType), c.typed);
    in.returnEmptyString = c.returnEmptyString;
    const auto value = single(edit(in), c.parameter);
    // Ends the test when only one side has a text, so the comparison below can rely on both.
    ASSERT_EQ(value.has_value(), c.written.has_value());
    if (value) {
      EXPECT_EQ(std::get<StringPropertyValue>(*value).value, *c.written);
    }
  }
}

// The data point already holds "abc"; with returnIfSameValue the same input still yields a change
// that carries it.
TEST_F(ValueEditingTest, TheSameValueGivesAChangeOnlyWhenAsked) {
  auto in = input(parameter("Name", DisplayType::textType), "abc");
  EXPECT_FALSE(edit(in));
  in.returnIfSameValue = true;
  EXPECT_EQ(single(edit(in), "Name"), DevicePropertyValue(StringPropertyValue{"abc"}));
}

TEST_F(ValueEditingTest, RulesSetTheirOutputsInOrderAndFailSafely) {
  // Serves as the base for the failing variants below, each of which changes a copy.
  DisplayParameter both;
  both.name = "Both";
  both.inputDeviceProperties = {property("Mode"), property("Other"), property("Real")};
  both.outputDeviceProperties = {property("Real"), property("Mode")};
  both.setDeviceValues = "Mode = DISPLAY_VALUE * 2; Real = IS_DEVICE_POWERED ? 1.239 : 0;";
  auto changes = edit(input(both, 3.0));
  ASSERT_TRUE(changes);
  // The keys follow outputDeviceProperties, Real before Mode, although the script assigns Mode
  // first. DISPLAY_VALUE is 3, so Mode becomes 6.
  ASSERT_EQ(changes->keys(), (std::vector<DeviceProperty>{property("Real"), property("Mode")}));
  EXPECT_EQ(*changes->get(property("Mode")), DevicePropertyValue(NumberPropertyValue{6}));
  EXPECT_EQ(*changes->get(property("Real")), DevicePropertyValue(NumberPropertyValue{1.24}));  // two decimal places

  // One null output discards the whole change set, so the valid 4 for Mode is not written alone.
  auto nullOutput = both;
  nullOutput.setDeviceValues = "Mode = 4; Real = null;";
  EXPECT_FALSE(edit(input(nullOutput, 1.0)));
  EXPECT_EQ(calculatorLogger->texts(logging::LogLevel::debug),
            std::vector<std::string>{"One or more affected properties are set to null, returning an empty ChangeSet"});

  // The script gets its variables from the input data points. Temp is an output but not an input,
  // so the script has no variable for it and the edit is refused as a whole.
  auto outputNotAnInput = both;
  outputNotAnInput.inputDeviceProperties = {property("Mode")};
  outputNotAnInput.outputDeviceProperties = {property("Mode"), property("Temp")};
  outputNotAnInput.setDeviceValues = "Mode = 4;";
  EXPECT_FALSE(edit(input(outputNotAnInput, 1.0)));
  EXPECT_EQ(executorLogger->texts(logging::LogLevel::warning),
            (std::vector<std::string>{
                "Not all outputDeviceProperties ({Mode, Temp}) were included in injected JS variables ({Mode})",
                "Failed to execute setDeviceValues: mismatch between expected outputDeviceProperties and JS variables."}));

  // An error thrown by the script ends as a logged warning and no change; it does not reach the
  // caller.
  auto failing = both;
  failing.setDeviceValues = "throw new Error('no');";
  // The warnings of the previous variant are still recorded, and the check below compares the
  // complete list.
  executorLogger->clear();
  EXPECT_FALSE(edit(input(failing, 1.0)));
  EXPECT_EQ(executorLogger->texts(logging::LogLevel::warning),
            std::vector<std::string>{"Failed to execute setDeviceValues: JS execution failed."});
}

TEST_F(ValueEditingTest, ARuleSeesTheUserAndAnOptionLabelUnchanged) {
  DisplayParameter mode = parameter("Mode", DisplayType::enumType);
  mode.enumValues = {{{0, TranslatedString::simple("Off")}}};
  // The value 9 needs both conditions, so it shows that the label name and the user's role reached
  // the script. "opt_On" is not among the options; a rule still receives it as given, where an
  // edit without a rule would find no option for it.
  mode.setDeviceValues = "Mode = (DISPLAY_VALUE === 'opt_On' && HALVEX_ID_ROLES === 'ADMIN') ? 9 : 1;";
  auto in = input(mode, "opt_On");
  cloud::HalvexCloudUserDto user;
  user.id = "u1";
  user.roles = std::vector{cloud::HalvexCloudUserRole::admin};
  in.user = user;
  EXPECT_EQ(single(edit(in), "Mode"), DevicePropertyValue(NumberPropertyValue{9}));
}

TEST_F(ValueEditingTest, AParameterWithoutRuleNeedsExactlyOneInputAndDataPointsOfTheConfiguration) {
  DisplayParameter two = parameter("Temp");
  // With two inputs and no rule, it is undecided which data point the number belongs to, so the
  // edit is refused.
  two.inputDeviceProperties = {property("Temp"), property("Mode")};
  EXPECT_FALSE(edit(input(two, "5")));
  EXPECT_EQ(calculatorLogger->texts(logging::LogLevel::error),
            std::vector<std::string>{"Multiple input properties defined, but setDeviceValues is null"});

  DisplayParameter unknown = parameter("Temp");
  // This data point is not part of the configuration's profile, so it is skipped and no value is
  // left to write.
  unknown.inputDeviceProperties = unknown.outputDeviceProperties = {busProperty("NotRead")};
  calculatorLogger->clear();
  EXPECT_FALSE(edit(input(unknown, "5")));
  EXPECT_EQ(calculatorLogger->texts(logging::LogLevel::error),
            std::vector<std::string>{"Unable to find property NotRead in configuration. It will be skipped"});
}

TEST_F(ValueEditingTest, AnUnusableSerialNumberIsNeverHandedOn) {
  auto serial = parameter("Serial", DisplayType::stringType);
  EXPECT_FALSE(edit(input(serial, "not a serial")));
  EXPECT_EQ(calculatorLogger->texts(logging::LogLevel::error),
            std::vector<std::string>{"Serial Number read from device is invalid"});
  // Differs from the held serial number in the last digit, so it counts as a change.
  EXPECT_EQ(single(edit(input(serial, "01234-05678-123-046")), "Serial"),
            DevicePropertyValue(SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-046")}));
}

// The same "5" would change Temp in a number row, since Temp holds 20; here the display type alone
// prevents it.
TEST_F(ValueEditingTest, ButtonsAndWarningsGiveNoChange) {
  for (auto type : {DisplayType::buttonType, DisplayType::warningType}) EXPECT_FALSE(edit(input(parameter("Temp", type), "5")));
}

// The maximum counts bytes in the given coding, not characters. "äöü" takes one byte per letter in
// Latin-1, so two bytes hold "äö"; in UTF-8 each takes two, so five bytes also hold "äö", and the
// third letter is dropped whole. A character the coding lacks ends the text there, even with room
// left. Without a maximum or a coding the text stays as it is, and spaces at the end are kept.
TEST(ApplyMaxLengthUseCase, CutsToWhatTheDataPointHolds) {
  const auto latin1 = Latin1EncoderDecoder::instance();
  const auto utf8 = Utf8EncoderDecoder::instance();
  const struct {
    std::string text;
    std::optional<int64_t> max;
    StringCodingPtr coding;
    std::string expected;
  } cases[] = {
      {"abcdef", 4, latin1, "abcd"}, {"ab  ", 4, latin1, "ab  "},  {"äöü", 2, latin1, "äö"}, {"a€b", 8, latin1, "a"},
      {"äöü", 5, utf8, "äö"},        {"abcdef", std::nullopt, latin1, "abcdef"}, {"abcdef", 3, nullptr, "abcdef"},
      {"", 4, latin1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ApplyMaxLengthUseCase(c.text, c.max, c.coding).execute(), c.expected);
  }
}

// The first separator stays as typed, and later ones are dropped while their digits remain:
// "1,2.3" becomes "1,23". A minus survives only at the very start. The result need not be a
// finished number, as "-,5" shows.
TEST(NumberInputSanitizer, KeepsOneSeparatorAndALeadingMinus) {
  const std::pair<const char*, const char*> cases[] = {
      {"1,2.3", "1,23"}, {"1..2", "1.2"}, {"-1-2", "-12"}, {"1-2", "12"}, {"12", "12"},
      {"", ""},          {"-,5,", "-,5"}, {"1.2,3.4", "1.234"}, {"--1", "-1"},
  };
  for (const auto& [typed, kept] : cases) EXPECT_EQ(NumberInputSanitizer::sanitize(typed), kept) << typed;
}

TEST(IpAddressProperty, NamesTheFiveAddressDataPointsExactly) {
  EXPECT_TRUE(IpAddressPropertyExtension::isIpAddressProperty("SetIpGateway"));
  EXPECT_TRUE(IpAddressPropertyExtension::isIpAddressProperty("SetDns2Address"));
  EXPECT_FALSE(IpAddressPropertyExtension::isIpAddressProperty("ipGateway"));
  EXPECT_FALSE(IpAddressPropertyExtension::isIpAddressProperty("setipgateway"));
  // This name is not matched by itself; the coding decides, which is why the same name with a
  // Latin-1 coding is refused.
  EXPECT_TRUE(IpAddressPropertyExtension::holdsIpAddress("ModuleIpAddress", "Ipv4EncoderDecoder"));
  EXPECT_FALSE(IpAddressPropertyExtension::holdsIpAddress("ModuleIpAddress", "Latin1EncoderDecoder"));
  // Valid means exactly four numeric parts, each from 0 to 255, so 256 fails as well as a fifth
  // part.
  for (const char* text : {"192.168.1.10", "0.0.0.0", "255.255.255.255"}) EXPECT_TRUE(IpAddressPropertyExtension::isValidIpv4Text(text));
  for (const char* text : {"192.168.1", "256.1.1.1", "1.2.3.4.5", "a.b.c.d", ""}) EXPECT_FALSE(IpAddressPropertyExtension::isValidIpv4Text(text));
  EXPECT_EQ(IpAddressPropertyExtension::toString(IpAddressProperty::dns1Address), "IpAddressProperty.dns1Address");
}

}  // namespace
}  // namespace halvex
