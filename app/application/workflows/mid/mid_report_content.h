#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "application/profiles/dynamic_ui_engine/guided_workflow_mappers.h"

namespace halvex::mid {

// The text in the language with that code; English for a code without its own text.
std::string translateInto(const TranslatedString& text, const std::string& languageCode);

// The report's entries: one per entry of the definition's parameter mapping, taken from the
// parameter models as they stand (the definition must come from the current profile UI model).
// Enumerated parameters become their option lists with the current option selected.
nlohmann::ordered_json buildMidReportContent(const MidReportContentDefinitionUiModel& definition,
                                             const std::string& languageCode);

// The content definition a template names, or none.
const MidReportContentDefinitionUiModel* contentDefinitionOf(const MidReportUiModel& model,
                                                             const MidReportTemplateUiModel& reportTemplate);

}  // namespace halvex::mid
