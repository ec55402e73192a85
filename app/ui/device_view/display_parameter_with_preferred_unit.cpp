/*
 * Turns a parameter's stored value into the text or number shown on screen and finds the unit that
 * belongs beside it. shownValueWithUnit is the full path: getConvertedValue makes the value text,
 * getPreferredUnit picks the unit and withUnit joins the two. Unit settings, rounder and text
 * lookup come in with the call, so nothing is kept between calls. The functions whose names end in
 * FromNumberProperty do not check the widget kind, so a caller must know that it has a number row.
 */
#include "ui/device_view/display_parameter_with_preferred_unit.h"

#include "domain/units/unit_converter.h"

namespace halvex::ui::DisplayParameterWithPreferredUnit {
namespace {

// Null when the value is empty or holds another type. The pointer leads into the model and must
// not outlive it.
const double* numberOf(const DisplayParameterUiModel& model) { return std::get_if<double>(&model.value); }

std::string translatedValue(const TextOf& text, const ParameterValue& value) {
  // Without a lookup function the English text stands in.
  if (const auto* t = std::get_if<TranslatedString>(&value)) return text ? text(*t) : t->en;
  if (std::holds_alternative<std::monostate>(value)) return "-";
  return textForm(value);
}

}  // namespace

std::optional<std::string> getPreferredUnitFromDisplayParameter(const DisplayParameter& parameter,
                                                                const units::UnitSettings& settings) {
  const auto target = units::UnitConverter(settings).getTargetUnit(parameter);
  if (!target) return std::nullopt;
  return units::unitSymbol(*target);
}

std::optional<std::string> getPreferredUnit(const TextOf& text, const DisplayParameterUiModel& model,
                                            const units::UnitSettings& settings) {
  if (model.kind != WidgetType::number) return std::nullopt;
  // The unit chosen by the settings goes first; the profile's own unit is used only where the
  // converter names no target.
  if (auto preferred = getPreferredUnitFromDisplayParameter(model.displayParameter, settings)) return preferred;
  if (!model.displayParameter.displayUnit) return std::nullopt;
  return text ? text(*model.displayParameter.displayUnit) : model.displayParameter.displayUnit->en;
}

std::string getConvertedValue(const TextOf& text, const DisplayParameterUiModel& model, const units::UnitSettings& settings,
                              const units::LocalizedNumberRounder& rounder) {
  if (model.kind != WidgetType::number) return translatedValue(text, model.value);
  const auto* number = numberOf(model);
  // A number row may hold text instead of a number; that text is shown as it is, without
  // conversion.
  if (!number) return std::holds_alternative<std::monostate>(model.value) ? "-" : translatedValue(text, model.value);
  // Without a unit there is nothing to convert. The parameter's own count of decimals goes before
  // the model's.
  if (!model.displayParameter.displayUnit)
    return units::roundToText(static_cast<int>(model.displayParameter.decimalDigits.value_or(model.decimalDigits)), *number);
  return rounder.roundAndFormat(model.displayParameter, settings,
                                units::UnitConverter(settings).convert(model.displayParameter, *number));
}

double getConvertedValueFromNumberProperty(const DisplayParameterUiModel& model, const units::UnitSettings& settings) {
  const auto* number = numberOf(model);
  // The result cannot tell a missing value from a real zero.
  if (!number) return 0;
  const double converted = units::UnitConverter(settings).convert(model.displayParameter, *number);
  // Rounded after the conversion, with the decimals that belong to these settings; rounding first
  // would carry the error into the new unit.
  return units::roundDouble(units::decimalDigitsForDisplay(model.displayParameter, settings), converted);
}

std::optional<std::string> getPreferredUnitFromNumberProperty(const DisplayParameterUiModel& model,
                                                              const units::UnitSettings& settings) {
  return getPreferredUnitFromDisplayParameter(model.displayParameter, settings);
}

std::string getConvertedStringValueFromNumberProperty(const DisplayParameterUiModel& model,
                                                      const units::UnitSettings& settings,
                                                      const units::LocalizedNumberRounder& rounder) {
  const auto* number = numberOf(model);
  // "0" and not the "-" of getConvertedValue, since this text also fills the number input, where a
  // dash would not be a number.
  if (!number) return "0";
  return rounder.roundAndFormat(model.displayParameter, settings,
                                units::UnitConverter(settings).convert(model.displayParameter, *number));
}

std::string withUnit(const std::string& value, const std::optional<std::string>& unit) {
  // An empty unit counts as none, so no blank is left at the end: "21.5" with "bar" gives "21.5
  // bar", with "" just "21.5".
  return unit && !unit->empty() ? value + " " + *unit : value;
}

std::string shownValueWithUnit(const TextOf& text, const DisplayParameterUiModel& model,
                               const units::UnitSettings& settings, const units::LocalizedNumberRounder& rounder) {
  const auto value = getConvertedValue(text, model, settings, rounder);
  if (model.kind != WidgetType::number || !model.displayParameter.displayUnit) return value;
  return withUnit(value, getPreferredUnit(text, model, settings).value_or(""));
}

}  // namespace halvex::ui::DisplayParameterWithPreferredUnit
