#pragma once
#include <optional>
#include <string>
#include <variant>

#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/units/unit.h"

namespace halvex::units {

// Converts a parameter's values between the unit its profile gives and the user's preferred unit.
class UnitConverter {
public:
  explicit UnitConverter(UnitSettings settings) : settings_(std::move(settings)) {}

  // The unit to show the parameter in; none when its unit is unknown or not convertible.
  std::optional<Unit> getTargetUnit(const DisplayParameter& parameter) const;
  // Profile unit to preferred unit, exactly; the value unchanged without a target unit.
  double convert(const DisplayParameter& parameter, double value) const;
  Decimal convert(const DisplayParameter& parameter, const Decimal& value) const;
  // Preferred unit back to the profile unit, for entered values.
  double unconvert(double value, const DisplayParameter& parameter) const;
  Decimal unconvert(const Decimal& value, const DisplayParameter& parameter) const;

  const UnitSettings& settings() const { return settings_; }

private:
  std::optional<Decimal> apply(const DisplayParameter& parameter, const Decimal& value, bool toTarget) const;
  UnitSettings settings_;
};

// The unit a profile gives a parameter in: the unit whose symbol is the English unit text.
std::optional<Unit> profileUnitOf(const DisplayParameter& parameter);
// The decimals to show a parameter with in the user's units.
int decimalDigitsForDisplay(const DisplayParameter& parameter, const UnitSettings& settings);
// Rounded half away from zero on the decimal value (1.005 at 2 digits gives 1.01); negative digits
// round to tens, hundreds.
double roundDouble(int digits, double value);
// The rounded value with exactly that many decimals ("." as separator).
std::string roundToText(int digits, double value);
// Replaces "." by the decimal separator of a locale ("de-DE" gives ","); none when the locale is
// unknown to the formatting library.
std::optional<std::string> withLocalizedDecimalSeparator(const std::string& text, const std::string& locale);

}  // namespace halvex::units
