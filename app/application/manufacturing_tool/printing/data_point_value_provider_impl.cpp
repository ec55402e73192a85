/*
 * Looks up the texts that a label's placeholders stand for, from the inputs given at construction.
 * An empty optional means the name is unknown, which callers can tell from a known name without a
 * value.
 */
#include "application/manufacturing_tool/printing/data_point_value_provider_impl.h"

#include "shared/async/clock.h"
#include "shared/base/get_formatted_date_use_case.h"

namespace halvex::manufacturing {

std::optional<std::string> DataPointValueProviderImpl::getDeviceValue(const std::string& dataPointName) const {
  const auto value = in_.configuration.getValueByPropertyName(dataPointName);
  if (!value) return std::nullopt;
  return toString(*value);
}

std::optional<std::string> DataPointValueProviderImpl::getDisplayValue(const std::string& parameterName) const {
  for (const auto& model : in_.displayParameters) {
    if (model.displayParameter.name != parameterName) continue;
    // A parameter that exists but has no value prints as a dash, not as an unknown name.
    if (!model.hasValue()) return std::string("-");
    if (in_.displayText) return in_.displayText(model);
    // Fallback without a display function: a number with the text "5" and the English unit "bar"
    // gives "5 bar".
    std::string text = textForm(model.value);
    if (model.displayUnit && model.kind == WidgetType::number && !model.displayUnit->en.empty())
      text += " " + model.displayUnit->en;
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> DataPointValueProviderImpl::getCustomValue(const std::string& name) const {
  if (name == "CompanyName") return in_.companyName;
  if (name == "ProjectName") return in_.projectName;
  return std::nullopt;
}

std::string DataPointValueProviderImpl::getDateValue(const std::optional<std::string>& pattern) const {
  return GetFormattedDateUseCase(in_.localeName ? in_.localeName() : std::string("en_US"), Clock::current().now(), false, pattern).execute();
}

}  // namespace halvex::manufacturing
