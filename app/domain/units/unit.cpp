/*
 * Describes units and their categories in static tables and converts values between units. A
 * conversion looks for a table entry in the wanted direction, then for the opposite entry, which
 * it inverts; the category variants add a detour over a base unit when neither exists. The
 * digit-count functions follow the same routes, but work with the power of ten of the factor to
 * decide how many decimals a converted value shows. The tables are built on first use and not
 * changed afterwards, so references and pointers into them stay valid.
 */
#include "domain/units/unit.h"

#include "domain/units/unit_category_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace halvex::units {
namespace {

struct UnitInfo {
  Unit unit;
  std::string name;
  std::string symbol;
};

// Row order must match the Unit enumerators, because unitName and unitSymbol use the enum value as
// the row index. The searches by name or symbol read the unit from the row instead.
const std::vector<UnitInfo>& unitTable() {
  static const std::vector<UnitInfo> table = {
      {Unit::m3, "m3", "m\u00b3"},
      {Unit::liters, "liters", "l"},
      {Unit::gallons, "gallons", "gal"},
      {Unit::cubicFeet, "cubicFeet", "cf"},
      {Unit::m3PerHour, "m3PerHour", "m\u00b3/h"},
      {Unit::m3PerMinute, "m3PerMinute", "m\u00b3/min"},
      {Unit::m3PerSecond, "m3PerSecond", "m\u00b3/s"},
      {Unit::litersPerHour, "litersPerHour", "l/h"},
      {Unit::litersPerMinute, "litersPerMinute", "l/min"},
      {Unit::litersPerSecond, "litersPerSecond", "l/s"},
      {Unit::gallonsPerMinute, "gallonsPerMinute", "gpm"},
      {Unit::cubicFeetPerMinute, "cubicFeetPerMinute", "cfm"},
      {Unit::pascal, "pascal", "Pa"},
      {Unit::bar, "bar", "Bar"},
      {Unit::poundsPerSquareInch, "poundsPerSquareInch", "psi"},
      {Unit::inchWaterColumn, "inchWaterColumn", "inWC"},
      {Unit::degreeCelsius, "degreeCelsius", "\u00b0C"},
      {Unit::kelvin, "kelvin", "K"},
      {Unit::degreeFahrenheit, "degreeFahrenheit", "\u00b0F"},
      {Unit::differentialCelsius, "differentialCelsius", "\u2206\u00b0C"},
      {Unit::differentialKelvin, "differentialKelvin", "\u2206K"},
      {Unit::differentialFahrenheit, "differentialFahrenheit", "\u2206\u00b0F"},
      {Unit::watt, "watt", "W"},
      {Unit::kilowatt, "kilowatt", "kW"},
      {Unit::megawatt, "megawatt", "MW"},
      {Unit::ton, "ton", "ton"},
      {Unit::britishThermalUnitPerHour, "britishThermalUnitPerHour", "Btu/h"},
      {Unit::kiloBritishThermalUnitPerHour, "kiloBritishThermalUnitPerHour", "kBtu/h"},
      {Unit::joule, "joule", "J"},
      {Unit::kilojoule, "kilojoule", "kJ"},
      {Unit::megajoule, "megajoule", "MJ"},
      {Unit::gigajoule, "gigajoule", "GJ"},
      {Unit::wattHour, "wattHour", "Wh"},
      {Unit::kilowattHour, "kilowattHour", "kWh"},
      {Unit::megawattHour, "megawattHour", "MWh"},
      {Unit::tonHour, "tonHour", "tonh"},
      {Unit::britishThermalUnit, "britishThermalUnit", "Btu"},
      {Unit::kiloBritishThermalUnit, "kiloBritishThermalUnit", "kBtu"},
  };
  return table;
}

struct CategoryInfo {
  std::string name;
  // False only for temperatureDelta, whose unit follows from the temperature preference through
  // mapFromPreferencesUnit.
  bool isAdjustable;
  // This need not be a base unit: power defaults to kilowatt while its base is watt.
  Unit defaultUnit;
  // These identify a category in unitCategoryForBaseUnit and act as stepping stones in bridgeUnit,
  // which tries them in this order. A unit may be a base of one category only, or the first
  // category listed would hide the other.
  std::vector<Unit> baseUnits;
  // Unlike base units, these may be shared: cubicFeetPerMinute is offered for both airFlow and
  // waterFlow.
  std::vector<Unit> selectableUnits;
};

// Row order must match the UnitCategory enumerators, because infoOf uses the enum value as the
// index.
const std::array<CategoryInfo, 8>& categoryTable() {
  using U = Unit;
  static const std::array<CategoryInfo, 8> table = {{
      {"volume", true, U::m3, {U::m3}, {U::m3, U::liters, U::gallons, U::cubicFeet}},
      {"airFlow", true, U::m3PerHour, {U::m3PerHour}, {U::m3PerHour, U::litersPerSecond, U::cubicFeetPerMinute}},
      {"waterFlow", true, U::m3PerHour, {U::gallonsPerMinute, U::m3PerSecond},
       {U::m3PerSecond, U::m3PerMinute, U::m3PerHour, U::litersPerHour, U::litersPerMinute, U::litersPerSecond,
        U::gallonsPerMinute, U::cubicFeetPerMinute}},
      {"pressure", true, U::pascal, {U::pascal}, {U::pascal, U::bar, U::poundsPerSquareInch, U::inchWaterColumn}},
      {"temperature", true, U::degreeCelsius, {U::degreeCelsius, U::kelvin},
       {U::degreeCelsius, U::degreeFahrenheit, U::kelvin}},
      {"temperatureDelta", false, U::differentialCelsius, {U::differentialCelsius, U::differentialKelvin},
       {U::differentialCelsius, U::differentialFahrenheit, U::differentialKelvin}},
      {"power", true, U::kilowatt, {U::watt},
       {U::watt, U::kilowatt, U::megawatt, U::ton, U::britishThermalUnitPerHour, U::kiloBritishThermalUnitPerHour}},
      {"energy", true, U::kilowattHour, {U::joule},
       {U::joule, U::kilojoule, U::megajoule, U::gigajoule, U::wattHour, U::kilowattHour, U::megawattHour, U::tonHour,
        U::britishThermalUnit, U::kiloBritishThermalUnit}},
  }};
  return table;
}

const CategoryInfo& infoOf(UnitCategory c) { return categoryTable()[static_cast<size_t>(c)]; }

using ConversionTable = std::map<Unit, std::map<Unit, ConversionParameter>>;

// Factors and offsets exactly as written: their written precision fixes that of the results.
const ConversionTable& conversions() {
  static const ConversionTable table = [] {
    // A sum keeps the larger scale of its operands, so even this zero offset sets a minimum number
    // of decimals for forward results. Shortening it would change the precision of the output.
    const std::string defaultOffset = "0.00000000000000";
    struct Row {
      Unit from, to;
      const char* factor;
      // Null stands for defaultOffset; only the absolute temperature rows give their own.
      const char* offset;
    };
    using U = Unit;
    // One direction is enough, since convert inverts an entry when needed. m3PerHour and
    // gallonsPerMinute are the one pair with a row each way, and there each direction uses its own
    // factor.
    const Row rows[] = {
        {U::m3, U::liters, "1000.0", nullptr},
        {U::m3, U::gallons, "264.172", nullptr},
        {U::m3, U::cubicFeet, "35.3147", nullptr},
        {U::m3PerHour, U::m3PerSecond, "0.0002777777777777778", nullptr},
        {U::m3PerHour, U::m3PerMinute, "0.016666666666666666", nullptr},
        {U::m3PerHour, U::cubicFeetPerMinute, "0.5885777786915", nullptr},
        {U::m3PerHour, U::gallonsPerMinute, "4.40286753930247", nullptr},
        {U::m3PerHour, U::litersPerSecond, "0.2777777777778", nullptr},
        {U::m3PerHour, U::litersPerMinute, "16.666666666667", nullptr},
        {U::m3PerHour, U::litersPerHour, "1000.000000000000", nullptr},
        {U::gallonsPerMinute, U::m3PerSecond, "0.0000630901964", nullptr},
        {U::gallonsPerMinute, U::m3PerMinute, "0.003785411784", nullptr},
        {U::gallonsPerMinute, U::m3PerHour, "0.2271247074", nullptr},
        {U::gallonsPerMinute, U::cubicFeetPerMinute, "0.13368055419447", nullptr},
        {U::gallonsPerMinute, U::litersPerSecond, "0.0630901964", nullptr},
        {U::gallonsPerMinute, U::litersPerMinute, "3.785411784", nullptr},
        {U::gallonsPerMinute, U::litersPerHour, "227.12470704", nullptr},
        {U::m3PerSecond, U::m3PerMinute, "60.000000000000", nullptr},
        {U::m3PerSecond, U::cubicFeetPerMinute, "2118.8800032894", nullptr},
        {U::m3PerSecond, U::litersPerSecond, "1000.000000000000", nullptr},
        {U::m3PerSecond, U::litersPerMinute, "60000.000000000000", nullptr},
        {U::m3PerSecond, U::litersPerHour, "3600000.000000000000", nullptr},
        {U::pascal, U::inchWaterColumn, "0.004014631", nullptr},
        {U::pascal, U::bar, "0.000010000000", nullptr},
        {U::pascal, U::poundsPerSquareInch, "0.000145037738", nullptr},
        {U::degreeCelsius, U::kelvin, "1.000000000000", "273.150000000000"},
        {U::degreeCelsius, U::degreeFahrenheit, "1.8000000000000", "32.00000000000"},
        {U::kelvin, U::degreeFahrenheit, "1.8000000000000", "-459.670000000000"},
        {U::differentialCelsius, U::differentialKelvin, "1.000000000000", nullptr},
        {U::differentialCelsius, U::differentialFahrenheit, "1.8000000000000", nullptr},
        {U::differentialKelvin, U::differentialFahrenheit, "1.8000000000000", nullptr},
        {U::watt, U::kilowatt, "0.001000000000", nullptr},
        {U::watt, U::megawatt, "0.000001000000000", nullptr},
        {U::watt, U::ton, "0.000284345137", nullptr},
        {U::watt, U::britishThermalUnitPerHour, "3.4121416328045333", nullptr},
        {U::watt, U::kiloBritishThermalUnitPerHour, "0.0034121416328045333", nullptr},
        {U::joule, U::kilojoule, "0.001000000000", nullptr},
        {U::joule, U::megajoule, "0.000001000000000", nullptr},
        {U::joule, U::gigajoule, "0.000000001000000000", nullptr},
        {U::joule, U::wattHour, "0.0002777777777777778", nullptr},
        {U::joule, U::kilowattHour, "0.0000002777777777777778", nullptr},
        {U::joule, U::megawattHour, "0.0000000002777777777777778", nullptr},
        {U::joule, U::tonHour, "0.00000007898476002611", nullptr},
        {U::joule, U::britishThermalUnit, "0.00094781707774915", nullptr},
        {U::joule, U::kiloBritishThermalUnit, "0.00000094781707774915", nullptr},
    };
    ConversionTable t;
    for (const auto& row : rows)
      t[row.from][row.to] = ConversionParameter{Decimal::parse(row.factor),
                                                Decimal::parse(row.offset ? row.offset : defaultOffset)};
    return t;
  }();
  return table;
}

// log10 snapped to an integer when within 1e-10 of one, so that 1000 gives exactly 3.
double snappedLog10(double factor) {
  // The factor must be positive, as the logarithm has no finite value otherwise.
  const double x = std::log(factor) / std::log(10.0);
  const double nearest = std::round(x);
  return std::abs(x - nearest) < 1e-10 ? nearest : x;
}

}  // namespace

const std::vector<Unit>& allUnits() {
  static const std::vector<Unit> all = [] {
    std::vector<Unit> units;
    for (const auto& info : unitTable()) units.push_back(info.unit);
    return units;
  }();
  return all;
}

const std::vector<UnitCategory>& allUnitCategories() {
  static const std::vector<UnitCategory> all = {UnitCategory::volume,      UnitCategory::airFlow,
                                                UnitCategory::waterFlow,   UnitCategory::pressure,
                                                UnitCategory::temperature, UnitCategory::temperatureDelta,
                                                UnitCategory::power,       UnitCategory::energy};
  return all;
}

const std::string& unitName(Unit unit) { return unitTable()[static_cast<size_t>(unit)].name; }
const std::string& unitSymbol(Unit unit) { return unitTable()[static_cast<size_t>(unit)].symbol; }

std::optional<Unit> unitFromName(const std::string& name) {
  for (const auto& info : unitTable())
    if (info.name == name) return info.unit;
  return std::nullopt;
}

// Symbols are compared exactly, case included, and each occurs in one row, so the first match is
// the only one.
std::optional<Unit> unitFromSymbol(const std::string& symbol) {
  for (const auto& info : unitTable())
    if (info.symbol == symbol) return info.unit;
  return std::nullopt;
}

std::string toString(Unit unit) { return "Unit." + unitName(unit); }
std::string toString(UnitCategory category) { return "UnitCategory." + unitCategoryName(category); }

const std::string& unitCategoryName(UnitCategory c) { return infoOf(c).name; }
bool isAdjustable(UnitCategory c) { return infoOf(c).isAdjustable; }
Unit defaultUnit(UnitCategory c) { return infoOf(c).defaultUnit; }
const std::vector<Unit>& baseUnits(UnitCategory c) { return infoOf(c).baseUnits; }
const std::vector<Unit>& choosableUnits(UnitCategory c) { return infoOf(c).selectableUnits; }

std::vector<UnitCategory> adjustableUnitCategories() {
  std::vector<UnitCategory> result;
  for (auto c : allUnitCategories())
    if (isAdjustable(c)) result.push_back(c);
  return result;
}

// Base units belong to one category each, so the search order does not matter. m3PerHour gives
// airFlow, although waterFlow offers it too and has it as its default.
std::optional<UnitCategory> unitCategoryForBaseUnit(Unit unit) {
  for (auto c : allUnitCategories())
    for (auto base : baseUnits(c))
      if (base == unit) return c;
  return std::nullopt;
}

// A base unit decides at once; any other unit counts only if exactly one category offers it. So
// kilowatt gives power and litersPerHour gives waterFlow, but litersPerSecond gives none, as
// airFlow and waterFlow both offer it.
std::optional<UnitCategory> unitCategoryOfProfileUnit(Unit unit) {
  if (auto category = unitCategoryForBaseUnit(unit)) return category;
  std::optional<UnitCategory> offering;
  for (auto c : allUnitCategories()) {
    const auto& choices = choosableUnits(c);
    if (std::find(choices.begin(), choices.end(), unit) == choices.end()) continue;
    // A second category offering the unit makes it ambiguous, and the result is none rather than
    // the first hit.
    if (offering) return std::nullopt;
    offering = c;
  }
  return offering;
}

// Turns an absolute temperature preference into its differential unit, because a difference must
// not get the offset: 10 degrees Celsius are 50 Fahrenheit, but a difference of 10 is one of 18.
// Units of other categories pass through unchanged.
Unit mapFromPreferencesUnit(UnitCategory category, Unit preferred) {
  if (category != UnitCategory::temperatureDelta) return preferred;
  if (preferred == Unit::kelvin) return Unit::differentialKelvin;
  if (preferred == Unit::degreeFahrenheit) return Unit::differentialFahrenheit;
  // Any preference other than kelvin and degreeFahrenheit ends here, degreeCelsius among them.
  return Unit::differentialCelsius;
}

// Finds only an entry stored in exactly this direction and returns null otherwise, so callers that
// accept the inverse must ask again with the units swapped. The pointer leads into the static
// table and must not be deleted.
const ConversionParameter* conversionParameter(Unit from, Unit to) {
  const auto& table = conversions();
  const auto row = table.find(from);
  if (row == table.end()) return nullptr;
  const auto entry = row->second.find(to);
  return entry == row->second.end() ? nullptr : &entry->second;
}

Decimal convert(Unit from, Unit to, const Decimal& value) {
  // The same unit keeps the value's scale, whereas a table entry would add decimals.
  if (from == to) return value;
  if (const auto* forward = conversionParameter(from, to)) return value * forward->factor + forward->offset;
  if (const auto* backward = conversionParameter(to, from)) {
    // The inverse has to remove the offset before dividing: 70.7 Fahrenheit less 32 is 38.7, and
    // divided by 1.8 that is 21.5 Celsius. The quotient is rounded to the scale of the shifted
    // value, which has at least as many decimals as the offset.
    const Decimal shifted = value - backward->offset;
    return shifted.divide(backward->factor, shifted.scale());
  }
  // Units linked only through a third one also end here, such as liters and gallons, which both
  // hang on m3; convertInCategory handles those.
  throw ConversionNotSupportedError();
}

namespace {

// The tenfold power of one entry's factor, in the direction asked; none without an entry.
std::optional<double> entryLog10(Unit from, Unit to) {
  if (const auto* forward = conversionParameter(from, to)) return std::log(forward->factor.toDouble()) / std::log(10.0);
  // Inverting a factor negates its logarithm, so the steps of a detour can simply be added. No
  // snapping happens here; adjustedDigits does it on the sum.
  if (const auto* backward = conversionParameter(to, from)) return -std::log(backward->factor.toDouble()) / std::log(10.0);
  return std::nullopt;
}

bool hasEntry(Unit from, Unit to) { return conversionParameter(from, to) || conversionParameter(to, from); }

// The base unit of the category that has entries to both units.
std::optional<Unit> bridgeUnit(UnitCategory category, Unit from, Unit to) {
  // The first suitable base wins, so litersPerHour to cubicFeetPerMinute in waterFlow goes over
  // gallonsPerMinute although m3PerSecond has both entries too.
  for (auto base : baseUnits(category))
    if (base != from && base != to && hasEntry(from, base) && hasEntry(base, to)) return base;
  return std::nullopt;
}

// Takes the decimals of the profile unit and the base-10 logarithm of the factor. From m3PerHour
// to litersPerSecond x is about -0.56, its floor -1, and one decimal becomes two. From watt to
// kilowatt the change is 3, so one decimal becomes three, not four.
int adjustedDigits(int digits, double x) {
  const double nearest = std::round(x);
  // A rounding error just below an integer would make the floor one too low and add a decimal.
  // Sums of two logarithms arrive here unsnapped, so the check is needed even though direct
  // factors have already had it.
  if (std::abs(x - nearest) < 1e-10) x = nearest;
  const int change = static_cast<int>(-std::floor(x));
  // Where a unit would take three decimals more or beyond (kWh in MWh, Pa in inWC or bar), it shows
  // the profile's whole units, or the profile's own decimals where they are more: finer steps would
  // only add zeros at that size.
  const int result = change >= 3 ? std::max(digits, change) : digits + change;
  // Large factors can take away more decimals than there are: m3 to liters changes 2 by -3, which
  // is cut off at 0.
  return result <= 0 ? 0 : result;
}

}  // namespace

int decimalDigitsCountForTargetUnit(int digits, Unit profileUnit, Unit targetUnit) {
  if (const auto* forward = conversionParameter(profileUnit, targetUnit))
    return adjustedDigits(digits, snappedLog10(forward->factor.toDouble()));
  if (const auto* backward = conversionParameter(targetUnit, profileUnit))
    return adjustedDigits(digits, -snappedLog10(backward->factor.toDouble()));
  // Equal units have no entry and so keep their digits, as do units without a direct link.
  return digits;
}

// Takes the direct entry when there is one and otherwise converts twice: 1000 liters become 1 m3
// and then 264.172 gallons. Throws ConversionNotSupportedError when no base unit of the category
// links the two.
Decimal convertInCategory(UnitCategory category, Unit from, Unit to, const Decimal& value) {
  if (from == to || hasEntry(from, to)) return convert(from, to, value);
  const auto bridge = bridgeUnit(category, from, to);
  if (!bridge) throw ConversionNotSupportedError();
  return convert(*bridge, to, convert(from, *bridge, value));
}

int decimalDigitsCountInCategory(UnitCategory category, int digits, Unit profileUnit, Unit targetUnit) {
  if (profileUnit == targetUnit || hasEntry(profileUnit, targetUnit))
    return decimalDigitsCountForTargetUnit(digits, profileUnit, targetUnit);
  const auto bridge = bridgeUnit(category, profileUnit, targetUnit);
  // Without a route the count stays as it is, while convertInCategory throws for the same units.
  if (!bridge) return digits;
  // Both logarithms exist because bridgeUnit returns only a base with entries to both units. From
  // kilowatt to megawatt they are 3 and -6, so the sum is -3 and one decimal becomes three. Adding
  // them before rounding matters, since adjusting the digits step by step could round or clamp
  // twice.
  return adjustedDigits(digits, *entryLog10(profileUnit, *bridge) + *entryLog10(*bridge, targetUnit));
}

}  // namespace halvex::units
