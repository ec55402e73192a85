#pragma once
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "domain/units/decimal.h"

namespace halvex::units {

// The units of displayed values; the settings store a unit by its member name.
enum class Unit {
  m3, liters, gallons, cubicFeet,
  m3PerHour, m3PerMinute, m3PerSecond, litersPerHour, litersPerMinute, litersPerSecond, gallonsPerMinute,
  cubicFeetPerMinute,
  pascal, bar, poundsPerSquareInch, inchWaterColumn,
  degreeCelsius, kelvin, degreeFahrenheit,
  differentialCelsius, differentialKelvin, differentialFahrenheit,
  watt, kilowatt, megawatt, ton, britishThermalUnitPerHour, kiloBritishThermalUnitPerHour,
  joule, kilojoule, megajoule, gigajoule, wattHour, kilowattHour, megawattHour, tonHour, britishThermalUnit,
  kiloBritishThermalUnit,
};

// The categories of displayed values; the user chooses one unit per adjustable category.
enum class UnitCategory { volume, airFlow, waterFlow, pressure, temperature, temperatureDelta, power, energy };

// The user's unit per category.
using UnitSettings = std::map<UnitCategory, Unit>;

const std::vector<Unit>& allUnits();                    // in member order
const std::vector<UnitCategory>& allUnitCategories();  // in member order
const std::string& unitName(Unit unit);                // "m3PerHour"
const std::string& unitSymbol(Unit unit);              // "m³/h"
std::optional<Unit> unitFromName(const std::string& name);
// The first unit, in member order, whose symbol is exactly the text.
std::optional<Unit> unitFromSymbol(const std::string& symbol);
std::string toString(Unit unit);          // "Unit.m3"
std::string toString(UnitCategory unit);  // "UnitCategory.volume"

const std::string& unitCategoryName(UnitCategory category);  // "airFlow"
bool isAdjustable(UnitCategory category);
Unit defaultUnit(UnitCategory category);
// The units a profile may deliver values of the category in; only these are converted.
const std::vector<Unit>& baseUnits(UnitCategory category);
// The units the user may choose, in the order the settings list them.
const std::vector<Unit>& choosableUnits(UnitCategory category);
// The adjustable categories, in member order.
std::vector<UnitCategory> adjustableUnitCategories();
// The first category whose base units hold the unit.
std::optional<UnitCategory> unitCategoryForBaseUnit(Unit unit);
// The unit to show a category in, given the preferred unit of its settings entry: temperature
// differences follow the temperature choice.
Unit mapFromPreferencesUnit(UnitCategory category, Unit preferred);

// One entry of the conversion table: to = from × factor + offset.
struct ConversionParameter {
  Decimal factor;
  Decimal offset;
};
// The entry from one unit to another, or none.
const ConversionParameter* conversionParameter(Unit from, Unit to);

class ConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
class ConversionNotSupportedError : public ConversionError {
public:
  ConversionNotSupportedError() : ConversionError("ConversionNotSupportedError") {}
};

// Converts exactly through the table, either direction. Throws ConversionNotSupportedError.
Decimal convert(Unit from, Unit to, const Decimal& value);
// The decimals to show a value in after converting it: one more digit for each tenfold shrink,
// fewer for a growth, never below 0.
int decimalDigitsCountForTargetUnit(int digits, Unit profileUnit, Unit targetUnit);

}  // namespace halvex::units
