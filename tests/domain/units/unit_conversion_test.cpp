/*
 * Checks how a measured value becomes the text a user reads: unit conversion, number of decimals,
 * rounding and decimal separator. Parameters from parameterIn and unit choices from settingsWith
 * go into UnitConverter, which turns a value into the chosen unit and an entered value back.
 * decimalDigitsForDisplay derives the decimals from the same two inputs, and
 * LocalizedNumberRounder joins digits and separator. The interface language is shared program
 * state, so the test that sets it has to clear it again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "application/use_cases/unit/localized_number_rounder.h"
#include "application/use_cases/unit/number_locale.h"
#include "domain/units/unit_category_conversion.h"
#include "domain/units/unit_converter.h"
#include "support/recording_logger.h"

namespace halvex::units {
namespace {

// The unit is given as English text, so the code under test has to recognise it from its symbol.
// Leaving out decimalDigits models a profile that states none, which DecimalDigits expects to be
// shown with 0 decimals.
DisplayParameter parameterIn(const std::string& unitText, std::optional<int64_t> decimalDigits = std::nullopt) {
  DisplayParameter p;
  p.name = "P";
  TranslatedString unit;
  unit.en = unitText;
  p.displayUnit = unit;
  p.decimalDigits = decimalDigits;
  return p;
}

// Fills in the default of each category first and the choices afterwards; the other way round, the
// defaults would overwrite them. If a category is listed twice, the later choice wins. A test that
// needs missing entries uses UnitSettings{} instead.
UnitSettings settingsWith(std::initializer_list<std::pair<const UnitCategory, Unit>> choices) {
  UnitSettings settings;
  for (auto c : allUnitCategories()) settings[c] = defaultUnit(c);
  for (const auto& [category, unit] : choices) settings[category] = unit;
  return settings;
}

TEST(UnitTable, SymbolsCategoriesAndDefaultsAreThoseTheSettingsScreenLists) {
  // Adding or removing a unit changes this count, so it has to move together with the unit table.
  EXPECT_EQ(allUnits().size(), 38u);
  EXPECT_EQ(unitSymbol(Unit::differentialCelsius), "\u2206\u00b0C");  // increment sign, not Greek delta
  EXPECT_EQ(unitSymbol(Unit::m3PerHour), "m\u00b3/h");
  EXPECT_EQ(unitFromName("litersPerSecond"), Unit::litersPerSecond);
  EXPECT_EQ(unitFromSymbol("K"), Unit::kelvin);
  // A near miss of the kelvin symbol yields no unit instead of a guess. The converter test below
  // relies on this: 300 in that unit stays 300 even with Fahrenheit chosen.
  EXPECT_EQ(unitFromSymbol("\u00b0K"), std::nullopt);
  EXPECT_EQ(toString(Unit::m3), "Unit.m3");
  EXPECT_EQ(toString(UnitCategory::waterFlow), "UnitCategory.waterFlow");
  EXPECT_EQ(adjustableUnitCategories().size(), 7u);
  EXPECT_EQ(unitCategoryForBaseUnit(Unit::gallonsPerMinute), UnitCategory::waterFlow);
  // Litres per second can be chosen for display but is no base unit, so this lookup has no
  // category to return.
  EXPECT_EQ(unitCategoryForBaseUnit(Unit::litersPerSecond), std::nullopt);
  EXPECT_EQ(defaultUnit(UnitCategory::waterFlow), Unit::m3PerHour);
  // A temperature difference needs the differential form of the preferred unit, because the offset
  // of the absolute scale must not be added. A preference that is no temperature unit, such as
  // watt, falls back to differential Celsius.
  EXPECT_EQ(mapFromPreferencesUnit(UnitCategory::temperatureDelta, Unit::kelvin), Unit::differentialKelvin);
  EXPECT_EQ(mapFromPreferencesUnit(UnitCategory::temperatureDelta, Unit::degreeFahrenheit), Unit::differentialFahrenheit);
  EXPECT_EQ(mapFromPreferencesUnit(UnitCategory::temperatureDelta, Unit::watt), Unit::differentialCelsius);
  // Every base unit reaches every unit the user may choose in its category.
  for (auto category : allUnitCategories())
    for (auto base : baseUnits(category))
      for (auto target : choosableUnits(category))
        EXPECT_NO_THROW(convert(base, target, Decimal::parse("1"))) << unitName(base) << " -> " << unitName(target);
  // Both units measure volume, yet the free function throws for a pair it has no conversion for.
  // The detour through a base unit is tested on UnitConverter further down.
  EXPECT_THROW(convert(Unit::liters, Unit::gallons, Decimal::parse("1")), ConversionNotSupportedError);
}

TEST(UnitConverter, ConvertsExactlyThroughTheTableBothWays) {
  struct Case {
    const char* unitText;
    UnitSettings settings;
    double value;
    double shown;
  };
  // Absolute temperatures carry an offset: 21.5 * 1.8 + 32 = 70.7, and 300 K gives (300 - 273.15)
  // * 1.8 + 32 = 80.33. A difference is scaled without it, so 10 becomes 18. That row sets the
  // temperature category alone, which shows that differences follow the user's temperature choice
  // and not their own settings entry.
  const Case cases[] = {
      {"\u00b0C", settingsWith({{UnitCategory::temperature, Unit::degreeFahrenheit}}), 21.5, 70.7},
      {"\u00b0C", settingsWith({{UnitCategory::temperature, Unit::kelvin}}), 21.5, 294.65},
      {"\u2206\u00b0C", settingsWith({{UnitCategory::temperature, Unit::degreeFahrenheit}}), 10, 18},
      {"K", settingsWith({{UnitCategory::temperature, Unit::degreeFahrenheit}}), 300, 80.33},
      {"W", settingsWith({{UnitCategory::power, Unit::kilowatt}}), 5000, 5},
      {"m\u00b3/h", settingsWith({{UnitCategory::airFlow, Unit::litersPerHour}}), 1.5, 1500},
      {"gpm", settingsWith({{UnitCategory::waterFlow, Unit::m3PerHour}}), 10, 2.271247074},
      {"m\u00b3/s", settingsWith({{UnitCategory::waterFlow, Unit::litersPerMinute}}), 0.25, 15000},
      {"Pa", settingsWith({{UnitCategory::pressure, Unit::bar}}), 250000, 2.5},
      // l/s is no base unit, and two categories offer it: shown as it is.
      {"l/s", settingsWith({{UnitCategory::airFlow, Unit::m3PerHour}}), 12.3, 12.3},
      // Unknown or absent settings entries leave the value alone.
      {"m\u00b3", UnitSettings{}, 4, 4},
      {"\u00b0K", settingsWith({{UnitCategory::temperature, Unit::degreeFahrenheit}}), 300, 300},
  };
  // Rows whose unit has no target pass through the same two calls, so both directions must hand
  // such a value back unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unitText);
    const UnitConverter converter(c.settings);
    const auto p = parameterIn(c.unitText);
    EXPECT_DOUBLE_EQ(converter.convert(p, c.value), c.shown);
    // The way back may divide, and a quotient ends at a fixed number of decimals, hence a
    // tolerance here instead of the near-exact comparison above.
    EXPECT_NEAR(converter.unconvert(c.shown, p), c.value, 1e-6);
  }
}

// A profile may give its values in a unit the settings offer (the heat meter counts kWh): the
// user's choice applies to it as well, through a base unit where the table has no entry.
TEST(UnitConverter, ConvertsFromAUnitTheSettingsOfferThroughTheCategorysBaseUnit) {
  struct Case {
    const char* unitText;
    UnitSettings settings;
    double value;
    double shown;
    int digits;  // of a parameter with 3
  };
  // One kWh is 3.6 million joules, so 2 kWh give 7200000 J and 1000 kWh give 3.6 GJ. Joules are so
  // small that the three decimals drop to 0, while going from Fahrenheit to the larger Celsius
  // degree adds one and gives 4.
  const Case cases[] = {
      {"kWh", settingsWith({{UnitCategory::energy, Unit::megawattHour}}), 1234.567, 1.234567, 3},
      {"kWh", settingsWith({{UnitCategory::energy, Unit::kilowattHour}}), 1234.567, 1234.567, 3},
      {"kWh", settingsWith({{UnitCategory::energy, Unit::joule}}), 2, 7200000, 0},
      {"kWh", settingsWith({{UnitCategory::energy, Unit::gigajoule}}), 1000, 3.6, 3},
      {"kW", settingsWith({{UnitCategory::power, Unit::megawatt}}), 2500, 2.5, 3},
      {"\u00b0F", settingsWith({{UnitCategory::temperature, Unit::degreeCelsius}}), 70.7, 21.5, 4},
      {"l/min", settingsWith({{UnitCategory::waterFlow, Unit::m3PerMinute}}), 60, 0.06, 3},
      {"l", settingsWith({{UnitCategory::volume, Unit::m3}}), 1500, 1.5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unitText) + " " + std::to_string(c.shown));
    const UnitConverter converter(c.settings);
    const auto p = parameterIn(c.unitText, 3);
    // Without a target unit convert would return its input, and the numbers below would fail with
    // a misleading message. The kWh to kWh row shows that a unit counts as a target for itself.
    ASSERT_TRUE(converter.getTargetUnit(p));
    // The tolerance is relative because the expected values run from 0.06 to 7200000; one fixed
    // bound would be too loose for the first or too tight for the last.
    EXPECT_NEAR(converter.convert(p, c.value), c.shown, std::abs(c.shown) * 1e-12);
    EXPECT_NEAR(converter.unconvert(c.shown, p), c.value, std::abs(c.value) * 1e-12);
    EXPECT_EQ(decimalDigitsForDisplay(p, c.settings), c.digits);
  }
  // A unit that two categories offer (l/s: air and water) says nothing of its category.
  EXPECT_FALSE(UnitConverter(settingsWith({})).getTargetUnit(parameterIn("l/s")));
  EXPECT_FALSE(UnitConverter(settingsWith({})).getTargetUnit(parameterIn("cfm")));
  EXPECT_EQ(unitCategoryOfProfileUnit(Unit::kilowattHour), UnitCategory::energy);
  // Cubic metres per hour is also the default for water flow, yet as a profile unit it resolves to
  // air flow. Being usable in two categories therefore does not by itself make a unit ambiguous.
  EXPECT_EQ(unitCategoryOfProfileUnit(Unit::m3PerHour), UnitCategory::airFlow);
  EXPECT_EQ(unitCategoryOfProfileUnit(Unit::litersPerSecond), std::nullopt);
}

TEST(UnitConverter, TurnsAnEnteredValueBackAtTheScaleOfTheTableEntry) {
  // Comparing text instead of doubles pins the scale too, since trailing zeros are part of the
  // result: 11 decimals here, 14 for watts below.
  const UnitConverter fahrenheit(settingsWith({{UnitCategory::temperature, Unit::degreeFahrenheit}}));
  // (70.7 - 32) / 1.8 at the 11 decimals of the offset.
  EXPECT_EQ(fahrenheit.unconvert(Decimal::parse("70.7"), parameterIn("\u00b0C")).toString(), "21.50000000000");
  const UnitConverter kilowatt(settingsWith({{UnitCategory::power, Unit::kilowatt}}));
  EXPECT_EQ(kilowatt.unconvert(Decimal::parse("5"), parameterIn("W")).toString(), "5000.00000000000000");
  // Half away from zero on the last digit: 1 / 3 at scale 14.
  EXPECT_EQ(convert(Unit::liters, Unit::m3, Decimal::parse("1")).toString(), "0.00100000000000");
  // 2 / 3 is 0.6666..., so the third decimal rounds up to 7. The negative quotient mirrors it,
  // moving away from zero and not towards positive infinity.
  EXPECT_EQ(Decimal::parse("2").divide(Decimal::parse("3"), 3).toString(), "0.667");
  EXPECT_EQ(Decimal::parse("-2").divide(Decimal::parse("3"), 3).toString(), "-0.667");
  EXPECT_EQ(Decimal::parse("1e-7").toString(), "0.0000001");
}

TEST(DecimalDigits, AdaptToTheSizeOfTheConversion) {
  struct Case {
    const char* unitText;
    std::optional<int64_t> digits;
    UnitSettings settings;
    int expected;
  };
  // The decimals follow the power of ten of the factor. 1 m³/h is about 0.28 l/s, so one decimal
  // becomes two; 1 m³ is 1000 l, so 1 - 3 is held at 0. One pascal is 0.00001 bar, which needs 5
  // decimals to show whole pascals, and the profile's extra decimal is not added on top. Without a
  // target unit the profile's own count stays.
  const Case cases[] = {
      {"m\u00b3/h", 1, settingsWith({{UnitCategory::airFlow, Unit::litersPerSecond}}), 2},
      {"m\u00b3/h", 1, settingsWith({{UnitCategory::airFlow, Unit::cubicFeetPerMinute}}), 2},
      {"m\u00b3/h", 1, settingsWith({{UnitCategory::airFlow, Unit::m3PerHour}}), 1},
      {"m\u00b3", 1, settingsWith({{UnitCategory::volume, Unit::liters}}), 0},
      {"W", 0, settingsWith({{UnitCategory::power, Unit::kilowatt}}), 3},
      // Three decimals more or beyond: the profile's whole units, or its own decimals if more.
      {"kWh", 3, settingsWith({{UnitCategory::energy, Unit::megawattHour}}), 3},
      {"kWh", 3, settingsWith({{UnitCategory::energy, Unit::gigajoule}}), 3},
      {"J", 0, settingsWith({{UnitCategory::energy, Unit::gigajoule}}), 9},
      {"Pa", 1, settingsWith({{UnitCategory::pressure, Unit::bar}}), 5},
      {"Pa", 1, settingsWith({{UnitCategory::pressure, Unit::poundsPerSquareInch}}), 4},
      {"Pa", 1, settingsWith({{UnitCategory::pressure, Unit::inchWaterColumn}}), 3},
      {"l/s", 2, settingsWith({}), 2},
      {"\u00b0C", std::nullopt, settingsWith({}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unitText);
    EXPECT_EQ(decimalDigitsForDisplay(parameterIn(c.unitText, c.digits), c.settings), c.expected);
  }
}

TEST(Rounding, GoesHalfAwayFromZeroOnTheDecimalValue) {
  struct Case {
    int digits;
    double value;
    double rounded;
    const char* text;
  };
  // Negative digits round to the left of the point: with -1, 1234 goes to 1230 and 1235 to 1240.
  // Positive digits pad the text, so 2 becomes 2.000.
  const Case cases[] = {
      {2, 1.005, 1.01, "1.01"},  // 1.005 is just below in binary; the decimal value decides
      {1, 0.25, 0.3, "0.3"},
      {0, -2.5, -3.0, "-3"},
      {0, 2.5, 3.0, "3"},
      {-1, 1234.0, 1230.0, "1230"},
      {-1, 1235.0, 1240.0, "1240"},
      {3, 2.0, 2.0, "2.000"},
      {2, -0.004, -0.0, "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(roundDouble(c.digits, c.value), c.rounded);
    // The text carries what the double comparison cannot see: padding zeros, and the missing minus
    // sign when -0.004 rounds to zero, since -0.0 and 0.0 compare equal.
    EXPECT_EQ(roundToText(c.digits, c.value), c.text);
  }
}

TEST(LocalizedNumberRounder, WritesTheLocaleSeparatorAndLogsAnUnknownLocale) {
  const auto settings = settingsWith({});
  const auto celsius = parameterIn("\u00b0C", 1);
  struct Case {
    const char* locale;
    const char* text;
    bool logged;
  };
  const Case cases[] = {
      {"de-DE", "21,5", false},
      {"fr-CH", "21,5", false},
      {"en-US", "21.5", false},
      {"de-CH", "21.5", false},  // Swiss German writes a point
      {"ru-RU", "21,5", false},
      {"xx-QQ", "21.5", true},
      {"", "21.5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // A new logger for each row keeps the message of one locale from being counted for the next.
    auto logger = std::make_shared<test::RecordingLogger>();
    const LocalizedNumberRounder rounder([&] { return std::string(c.locale); }, logger);
    EXPECT_EQ(rounder.roundAndFormat(celsius, settings, 21.46), c.text);
    if (c.logged)
      EXPECT_EQ(logger->texts(),
                std::vector<std::string>{"Invalid locale " + std::string(c.locale) + ". Falling back to default decimal separator."});
    else
      EXPECT_TRUE(logger->texts().empty());
  }
  // Converted first, then rounded to the adapted digits: 21.46 °C -> 70.628 °F -> 70.6.
  const LocalizedNumberRounder german([] { return std::string("de-DE"); });
  const auto fahrenheit = settingsWith({{UnitCategory::temperature, Unit::degreeFahrenheit}});
  // roundAndFormat does not convert; the caller passes a value already in the target unit, and the
  // settings serve to find the decimals. Converting 70.628 a second time would give about 159.1.
  EXPECT_EQ(german.roundAndFormat(celsius, fahrenheit, UnitConverter(fahrenheit).convert(celsius, 21.46)), "70,6");
}

// Numbers follow the language the program speaks: a French interface on an English system writes
// 36,9; the system's own locale counts only where it is of that language (Swiss German keeps its point).
TEST(LocalizedNumberRounder, NumbersAreWrittenInTheInterfacesLanguage) {
  struct Case {
    std::optional<std::string> interface;
    const char* system;
    const char* locale;
    const char* text;
  };
  const Case cases[] = {
      {"fr", "en-US", "fr", "36,9"},    {"es", "C", "es", "36,9"},        {"ru", "en-GB", "ru", "36,9"},
      {"de", "de-CH", "de-CH", "36.9"}, {"de", "de-DE", "de-DE", "36,9"},
      {"en", "de-DE", "en", "36.9"},    {"zh", "fr-FR", "zh", "36.9"},
      {std::nullopt, "fr-FR", "fr-FR", "36,9"},  // no window: the background agent
  };
  const auto percent = parameterIn("%", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interface.value_or("none") + " on " + c.system);
    // This has to come before numberLocale, which combines the language set here with the system
    // locale passed to it.
    setInterfaceLanguage(c.interface);
    EXPECT_EQ(numberLocale(c.system), c.locale);
    const LocalizedNumberRounder rounder([system = std::string(c.system)] { return numberLocale(system); });
    EXPECT_EQ(rounder.roundAndFormat(percent, settingsWith({}), 36.91), c.text);
  }
  // Clears the shared language so that later tests in the same process start without one. The loop
  // uses EXPECT, which carries on after a failure; an ASSERT there would return before this line.
  setInterfaceLanguage(std::nullopt);
}

}  // namespace
}  // namespace halvex::units
