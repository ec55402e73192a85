#include "domain/units/unit.h"

#include <array>

namespace halvex::units {
namespace {

struct CategoryInfo {
  std::string name;
  Unit defaultUnit;
  std::vector<Unit> choosable;
};

const std::array<CategoryInfo, 8>& categories() {
  static const std::array<CategoryInfo, 8> table = {{
      {"volume", Unit::cubicMeter, {Unit::cubicMeter, Unit::liter, Unit::cubicFoot, Unit::gallon}},
      {"airFlow", Unit::cubicMeterPerHour, {Unit::cubicMeterPerHour, Unit::literPerSecond, Unit::cubicFootPerMinute}},
      {"waterFlow", Unit::literPerMinute, {Unit::literPerMinute, Unit::literPerHour, Unit::cubicMeterPerHour, Unit::gallonPerMinute}},
      {"pressure", Unit::pascal, {Unit::pascal, Unit::kilopascal, Unit::bar, Unit::inchOfWater}},
      {"temperature", Unit::degreeCelsius, {Unit::degreeCelsius, Unit::degreeFahrenheit, Unit::kelvin}},
      {"temperatureDelta", Unit::kelvinDelta, {Unit::kelvinDelta, Unit::degreeFahrenheitDelta}},
      {"power", Unit::kilowatt, {Unit::watt, Unit::kilowatt, Unit::britishThermalUnitPerHour}},
      {"energy", Unit::kilowattHour, {Unit::kilowattHour, Unit::megawattHour, Unit::megajoule}},
  }};
  return table;
}

const std::vector<std::string>& unitNames() {
  static const std::vector<std::string> names = {
      "cubicMeter", "liter", "cubicFoot", "gallon", "cubicMeterPerHour", "literPerSecond", "cubicFootPerMinute",
      "literPerMinute", "literPerHour", "gallonPerMinute", "pascal", "kilopascal", "bar", "inchOfWater",
      "degreeCelsius", "degreeFahrenheit", "kelvin", "kelvinDelta", "degreeFahrenheitDelta", "watt", "kilowatt",
      "britishThermalUnitPerHour", "kilowattHour", "megawattHour", "megajoule"};
  return names;
}

}  // namespace

const std::vector<UnitCategory>& allUnitCategories() {
  static const std::vector<UnitCategory> all = {UnitCategory::volume,      UnitCategory::airFlow,
                                                UnitCategory::waterFlow,   UnitCategory::pressure,
                                                UnitCategory::temperature, UnitCategory::temperatureDelta,
                                                UnitCategory::power,       UnitCategory::energy};
  return all;
}

const std::string& unitCategoryName(UnitCategory c) { return categories()[static_cast<size_t>(c)].name; }
Unit defaultUnit(UnitCategory c) { return categories()[static_cast<size_t>(c)].defaultUnit; }
const std::vector<Unit>& choosableUnits(UnitCategory c) { return categories()[static_cast<size_t>(c)].choosable; }
const std::string& unitName(Unit unit) { return unitNames()[static_cast<size_t>(unit)]; }

std::optional<Unit> unitFromName(const std::string& name) {
  for (size_t i = 0; i < unitNames().size(); ++i)
    if (unitNames()[i] == name) return static_cast<Unit>(i);
  return std::nullopt;
}

}  // namespace halvex::units
