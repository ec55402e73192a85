/*
 * Reports the limit a typed number exceeds, converting and rounding the limits and leaving the
 * number as typed.
 */
#include "application/use_cases/value_editing/entered_number_range.h"

#include "application/use_cases/value_editing/entered_number.h"
#include "domain/units/unit_converter.h"

namespace halvex {

std::optional<EnteredNumberOutOfRange> enteredNumberOutOfRange(const DisplayParameter& parameter,
                                                              const units::UnitSettings& settings,
                                                              const std::string& text) {
  const auto number = numberFromText(text);
  if (!number) return std::nullopt;
  const units::UnitConverter converter(settings);
  // With one shown decimal, a maximum converting to 212.04 is compared as 212.0, so 212.0 passes
  // and 212.03 is reported.
  const int digits = units::decimalDigitsForDisplay(parameter, settings);
  // The limits as the input hint shows them, so the hint's own numbers are always accepted.
  const auto shown = [&](double limit) { return units::roundDouble(digits, converter.convert(parameter, limit)); };
  if (parameter.maxValue && *number > shown(*parameter.maxValue)) return EnteredNumberOutOfRange{true, shown(*parameter.maxValue)};
  // Both comparisons are strict, so a number equal to a limit passes, and a missing limit is not
  // checked.
  if (parameter.minValue && *number < shown(*parameter.minValue)) return EnteredNumberOutOfRange{false, shown(*parameter.minValue)};
  return std::nullopt;
}

}  // namespace halvex
