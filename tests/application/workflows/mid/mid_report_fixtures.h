/*
 * Builds the labels, parameters, sections and the content definition that the report tests share.
 * The small builders feed the larger ones, up to a definition with sections for both information
 * screens.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "application/profiles/dynamic_ui_engine/guided_workflow_mappers.h"

namespace halvex::test {

inline TranslatedString label(const std::string& name, const std::string& en, const std::string& de = "") {
  TranslatedString text;
  text.name = name;
  text.en = en;
  // An empty argument leaves the German text unset, so that a lookup can fall back to English.
  if (!de.empty()) text.de = de;
  return text;
}

inline DisplayParameterUiModel textModel(const std::string& name, const std::string& value) {
  DisplayParameterUiModel model;
  model.kind = WidgetType::text;
  model.displayParameter.name = name;
  model.displayParameter.displayType = DisplayType::stringType;
  model.value = value;
  model.editable = true;
  return model;
}

inline DisplayParameterUiModel emptyModel(const std::string& name) {
  auto model = textModel(name, "");
  // This means no value at all, unlike the empty string that textModel stores.
  model.value = std::monostate{};
  return model;
}

// The title key serves as both the label's name and its English text.
inline SectionUiModel section(const std::string& titleKey, std::vector<DisplayParameterUiModel> parameters) {
  return SectionUiModel{label(titleKey, titleKey), std::move(parameters)};
}

// A content definition with the three remembered sections.
inline MidReportContentDefinitionUiModel autofillDefinition(const std::string& owner, const std::string& ownerPhone,
                                                            const std::string& street, const std::string& commissioner) {
  // City and company have fixed values, so their sections hold data even when the street or first
  // name is empty.
  MidReportContentDefinitionUiModel definition;
  definition.id = "heat";
  definition.informationSections = {
      section("label_Client", {textModel("PropertyOwnerName", owner), textModel("PropertyOwnerPhone", ownerPhone)}),
      section("label_InstallationLocation",
              {textModel("InstallationLocationStreet", street), textModel("InstallationLocationCity", "Zug")}),
  };
  definition.additionalInformationSections = {
      section("label_YourInformation", {textModel("CommissionerFirstName", commissioner), textModel("CommissionerCompany", "Halvex")}),
  };
  return definition;
}

}  // namespace halvex::test
