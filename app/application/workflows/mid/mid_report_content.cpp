/*
 * Turns a definition's parameter mapping into the JSON object of a report. Each report key gets a
 * value shaped by the parameter's widget kind: an array for an option list, the bare number or
 * string for number and text fields, otherwise text in the requested language. The ordered JSON
 * type keeps the entries in the order of the mapping.
 */
#include "application/workflows/mid/mid_report_content.h"

namespace halvex::mid {

std::string translateInto(const TranslatedString& text, const std::string& languageCode) {
  return text.inLanguage(languageCode);
}

namespace {

// Options and values of enumerated parameters are compared by their catalogue key.
std::string textKey(const TranslatedString& text) { return text.name.value_or(text.en); }

nlohmann::ordered_json optionsOf(const DisplayParameterUiModel& model, const std::string& languageCode) {
  auto list = nlohmann::ordered_json::array();
  const auto* current = std::get_if<TranslatedString>(&model.value);
  const auto& keys = model.displayParameter.enumValues;
  for (size_t i = 0; i < model.options.size(); ++i) {
    const auto& option = model.options[i];
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    // Catalogue keys and options are matched by position. An option beyond the end of the keys, or
    // without such a list, is identified by its own text key.
    if (keys && i < keys->size()) {
      entry["value"] = (*keys)[i].first;
    } else {
      entry["value"] = textKey(option);
    }
    entry["label"] = translateInto(option, languageCode);
    // Without a translated current value no option is selected.
    entry["selected"] = current != nullptr && textKey(*current) == textKey(option);
    list.push_back(std::move(entry));
  }
  return list;
}

nlohmann::ordered_json valueOf(const DisplayParameterUiModel& model, const std::string& languageCode) {
  // Tested before the widget kind, so an option list without a value gives an empty string and not
  // an array.
  if (!model.hasValue()) return "";
  if (model.kind == WidgetType::optionsList) return optionsOf(model, languageCode);
  if (model.kind == WidgetType::number || model.kind == WidgetType::text) {
    // Kept as a JSON number, without unit or formatting.
    if (const auto* number = std::get_if<double>(&model.value)) return *number;
    if (const auto* text = std::get_if<std::string>(&model.value)) return *text;
  }
  if (const auto* translated = std::get_if<TranslatedString>(&model.value)) return translateInto(*translated, languageCode);
  return textForm(model.value);
}

}  // namespace

nlohmann::ordered_json buildMidReportContent(const MidReportContentDefinitionUiModel& definition,
                                             const std::string& languageCode) {
  nlohmann::ordered_json content = nlohmann::ordered_json::object();
  for (const auto& [reportKey, model] : definition.parameterMapping) content[reportKey] = valueOf(model, languageCode);
  return content;
}

// The first definition with the id wins. The pointer leads into the model, which must outlive its
// use.
const MidReportContentDefinitionUiModel* contentDefinitionOf(const MidReportUiModel& model,
                                                             const MidReportTemplateUiModel& reportTemplate) {
  for (const auto& definition : model.contentDefinitions)
    if (definition.id == reportTemplate.contentDefinitionId) return &definition;
  return nullptr;
}

}  // namespace halvex::mid
