#pragma once
#include <functional>
#include <optional>
#include <string>

#include "application/use_cases/unit/localized_number_rounder.h"
#include "domain/profiles/ui_models/ui_models.h"

namespace halvex::ui {

// The text of a translated string in the current language.
using TextOf = std::function<std::string(const TranslatedString&)>;

// A number parameter's value in the user's preferred unit, for display. Stateless.
namespace DisplayParameterWithPreferredUnit {
// The preferred unit's symbol, else the parameter's own unit text; none for other models.
std::optional<std::string> getPreferredUnit(const TextOf& text, const DisplayParameterUiModel& model,
                                            const units::UnitSettings& settings);
// "-" for a number without value; the value with exactly its decimals and "." without a unit;
// else converted, rounded for the target unit and written with the locale's separator.
std::string getConvertedValue(const TextOf& text, const DisplayParameterUiModel& model, const units::UnitSettings& settings,
                              const units::LocalizedNumberRounder& rounder);
std::optional<std::string> getPreferredUnitFromDisplayParameter(const DisplayParameter& parameter,
                                                                const units::UnitSettings& settings);
double getConvertedValueFromNumberProperty(const DisplayParameterUiModel& model, const units::UnitSettings& settings);
std::optional<std::string> getPreferredUnitFromNumberProperty(const DisplayParameterUiModel& model,
                                                              const units::UnitSettings& settings);
std::string getConvertedStringValueFromNumberProperty(const DisplayParameterUiModel& model,
                                                      const units::UnitSettings& settings,
                                                      const units::LocalizedNumberRounder& rounder);
// The value and its unit after one blank, as an input row shows them.
std::string withUnit(const std::string& value, const std::optional<std::string>& unit);
// What a parameter row shows: the converted value, and the preferred unit after a number with a unit.
std::string shownValueWithUnit(const TextOf& text, const DisplayParameterUiModel& model,
                               const units::UnitSettings& settings, const units::LocalizedNumberRounder& rounder);
}  // namespace DisplayParameterWithPreferredUnit

}  // namespace halvex::ui
