#pragma once
#include <optional>

#include "domain/units/unit.h"

namespace halvex::units {

// The category of a unit a profile gives its values in: the one it is a base unit of, else the one
// category that offers it as a choice (none when several do, as for l/s).
std::optional<UnitCategory> unitCategoryOfProfileUnit(Unit unit);

// Conversion and shown decimals within a category, also between two units the table has no entry
// for (kWh and MWh): through a base unit of the category.
Decimal convertInCategory(UnitCategory category, Unit from, Unit to, const Decimal& value);
int decimalDigitsCountInCategory(UnitCategory category, int digits, Unit profileUnit, Unit targetUnit);

}  // namespace halvex::units
