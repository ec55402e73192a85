/*
 * Supplies the small conversions behind the UI models: a parameter value to its text, a display
 * type to its widget kind, and the sections of a features widget to one flat list.
 */
#include "domain/profiles/ui_models/ui_models.h"

#include <charconv>

namespace halvex {

std::string textForm(const ParameterValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return "null";
  // Without a precision, to_chars writes the shortest text that reads back as the same number,
  // independent of locale: 20.0 gives "20" and 21.5 gives "21.5".
  if (const auto* d = std::get_if<double>(&value)) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *d);
    return error == std::errc() ? std::string(buffer, end) : std::string("NaN");
  }
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* serial = std::get_if<SerialNumber>(&value)) return serial->representation();
  // The last alternative left; name wins over the en text when it is set.
  return std::get<TranslatedString>(value).name.value_or(std::get<TranslatedString>(value).en);
}

WidgetType widgetTypeOf(DisplayType type) {
  switch (type) {
    case DisplayType::buttonType: return WidgetType::button;
    case DisplayType::textType: return WidgetType::comment;
    case DisplayType::enumType: return WidgetType::optionsList;
    case DisplayType::numberType: return WidgetType::number;
    case DisplayType::stringType: return WidgetType::text;
    case DisplayType::warningType: return WidgetType::warning;
  }
  return WidgetType::number;
}

// Returns copies in section order, so changing the result leaves the sections untouched.
std::vector<DisplayParameterUiModel> FeaturesWidgetUiModel::parameters() const {
  std::vector<DisplayParameterUiModel> all;
  for (const auto& s : sections) all.insert(all.end(), s.parameters.begin(), s.parameters.end());
  return all;
}

}  // namespace halvex
