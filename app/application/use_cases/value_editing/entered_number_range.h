#pragma once
#include <optional>
#include <string>

#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/units/unit.h"

namespace halvex {

// A number typed for a parameter beyond one of its limits: which one, and the limit as the user
// sees it (in the preferred unit, rounded to the shown decimals).
struct EnteredNumberOutOfRange {
  bool aboveMaximum = false;
  double limit = 0;
};

// Checks a typed number against the parameter's limits in the unit the user types it in; none when
// the text is no number (it changes nothing) or lies within the limits.
std::optional<EnteredNumberOutOfRange> enteredNumberOutOfRange(const DisplayParameter& parameter,
                                                              const units::UnitSettings& settings,
                                                              const std::string& text);

}  // namespace halvex
