/*
 * Checks how the report's content is built from the parameter mapping: a mapped name becomes a
 * JSON key, and its value depends on the kind of widget and the template's language. Numbers stay
 * numbers, translated texts and serial numbers become strings, and an enumerated parameter becomes
 * the list of its options with the current one marked.
 */
#include <gtest/gtest.h>

#include "application/workflows/mid/mid_report_content.h"
#include "mid_report_fixtures.h"

namespace halvex::mid {
namespace {

using test::label;
using test::textModel;

// Offers three options, the last without a German text. The options repeat the texts of enumValues
// in the same order, and without a current text the value keeps its default.
DisplayParameterUiModel enumModel(std::optional<TranslatedString> current) {
  DisplayParameterUiModel model;
  model.kind = WidgetType::optionsList;
  model.displayParameter.name = "MeterKind";
  model.displayParameter.displayType = DisplayType::enumType;
  model.displayParameter.enumValues = std::vector<std::pair<int64_t, TranslatedString>>{
      {1, label("label_Heat", "Heat", "Wärme")}, {2, label("label_Cold", "Cold", "Kälte")}, {3, label("label_Both", "Both")}};
  for (const auto& [key, text] : *model.displayParameter.enumValues) model.options.push_back(text);
  if (current) model.value = *current;
  return model;
}

TEST(MidReportContent, EachMappedParameterBecomesItsReportValueInTheTemplateLanguage) {
  MidReportContentDefinitionUiModel definition;
  auto number = textModel("MeterHeatEnergy", "");
  number.kind = WidgetType::number;
  number.value = 1234.5;
  auto warning = textModel("MidActivationWarning", "");
  warning.kind = WidgetType::warning;
  warning.value = label("label_Final", "Final", "Endgültig");
  auto serial = textModel("MeterSerialNumber", "");
  serial.kind = WidgetType::comment;
  serial.value = SerialNumber(1, 2, 3, 4, 5, 0, 6, 7);
  definition.parameterMapping = {{"installer", textModel("ReportInstallerName", "Erika")},
                                 {"heatEnergy", number},
                                 {"empty", test::emptyModel("ReportSiteName")},
                                 {"warning", warning},
                                 {"serial", serial},
                                 {"kind", enumModel(label("label_Cold", "Cold"))}};

  const auto german = buildMidReportContent(definition, "de");
  EXPECT_EQ(german["installer"], "Erika");
  EXPECT_EQ(german["heatEnergy"], 1234.5);
  // A parameter without a value keeps its key and gives an empty string, not null.
  EXPECT_EQ(german["empty"], "");
  EXPECT_EQ(german["warning"], "Endgültig");
  EXPECT_EQ(german["serial"], SerialNumber(1, 2, 3, 4, 5, 0, 6, 7).representation());
  // Comparing the dumped text also fixes the order of the fields within an option. The current
  // value carries no German text, yet Kälte is selected, so the match cannot rest on the German
  // wording. Both has no German text and appears in English.
  EXPECT_EQ(german["kind"].dump(),
            R"([{"value":1,"label":"Wärme","selected":false},{"value":2,"label":"Kälte","selected":true},)"
            R"({"value":3,"label":"Both","selected":false}])");
  // The keys keep the mapping's order, and no pictures key appears without pictures.
  std::vector<std::string> keys;
  for (const auto& [key, value] : german.items()) keys.push_back(key);
  // This order is not alphabetical, so a JSON object that sorts its keys would fail here.
  EXPECT_EQ(keys, (std::vector<std::string>{"installer", "heatEnergy", "empty", "warning", "serial", "kind"}));

  // A language without its own text falls back to English.
  EXPECT_EQ(buildMidReportContent(definition, "it")["warning"], "Final");
}

TEST(MidReportContent, AnEnumeratedParameterWhoseValueMatchesNoOptionSelectsNone) {
  MidReportContentDefinitionUiModel definition;
  definition.parameterMapping = {{"kind", enumModel(label("label_Unknown", "Unknown"))}};
  const auto content = buildMidReportContent(definition, "en");
  ASSERT_EQ(content["kind"].size(), 3u);
  // The options are all still listed; an unknown value does not fall back to the first one.
  for (const auto& option : content["kind"]) EXPECT_FALSE(option["selected"].get<bool>());
}

}  // namespace
}  // namespace halvex::mid
