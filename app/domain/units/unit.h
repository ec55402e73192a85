#pragma once
#include <optional>
#include <string>
#include <vector>

namespace halvex::units {

// The categories of displayed values; the user chooses one unit per category.
enum class UnitCategory { volume, airFlow, waterFlow, pressure, temperature, temperatureDelta, power, energy };

// The units of displayed values, identified in the settings by their names.
enum class Unit {
  cubicMeter, liter, cubicFoot, gallon,
  cubicMeterPerHour, literPerSecond, cubicFootPerMinute,
  literPerMinute, literPerHour, gallonPerMinute,
  pascal, kilopascal, bar, inchOfWater,
  degreeCelsius, degreeFahrenheit, kelvin,
  kelvinDelta, degreeFahrenheitDelta,
  watt, kilowatt, britishThermalUnitPerHour,
  kilowattHour, megawattHour, megajoule,
};

const std::vector<UnitCategory>& allUnitCategories();  // in declaration order
const std::string& unitCategoryName(UnitCategory category);  // "airFlow"
Unit defaultUnit(UnitCategory category);
const std::vector<Unit>& choosableUnits(UnitCategory category);
const std::string& unitName(Unit unit);  // "cubicMeterPerHour"
// The first unit, in member order, with that name.
std::optional<Unit> unitFromName(const std::string& name);

}  // namespace halvex::units
