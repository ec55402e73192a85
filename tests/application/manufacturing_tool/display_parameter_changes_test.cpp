/*
 * Checks how the raw column texts of one row become typed parameter changes, or problems.
 * columns() builds the same small mapping each time, with or without a group, and each test runs
 * the use case on a map of values. Limits are JavaScript expressions that may refer to other
 * columns, which is why an executor is passed along. The result has three parts that are checked
 * apart: validity, problem texts and changes; a mere warning leaves the row valid.
 */
#include <gtest/gtest.h>

#include "application/manufacturing_tool/display_parameter_changes.h"
#include "l10n/app_localizations_delegate.h"

namespace halvex::manufacturing {
namespace {

DisplayParameter parameter(const std::string& name, DisplayType type) {
  DisplayParameter p;
  p.name = name;
  p.displayType = type;
  return p;
}

// The name is the label key that is written when there is one; without it the English text is
// used.
TranslatedString labelled(std::optional<std::string> name, std::string english) {
  TranslatedString t;
  t.name = std::move(name);
  t.en = std::move(english);
  return t;
}

std::vector<std::string> texts(const ProductionFileProblems& problems) {
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(p->translatedMessage(*t));
  return out;
}

// A group of an enumeration column M and number columns A and B whose limits are expressions,
// mapped in the order A, B, M, and two columns outside the group.
ProductionFileColumns columns(bool withGroups) {
  ProductionFileColumns c;
  // The limits follow column B: with B = 500 column A may run from 400 to 600. A value is rounded
  // before it is compared, so 600.5 becomes 601 and is too high.
  c.mappings.push_back({"A", {parameter("NominalFlow", DisplayType::numberType), "return B - 100;", "return B + 100;", std::nullopt}});
  c.mappings.push_back({"B", {parameter("MaxFlow", DisplayType::numberType), std::nullopt, "return 1000;", std::nullopt}});
  // Its values are matched without regard to case, so "on", "On" and "ON" all choose the first
  // entry.
  c.mappings.push_back({"M", {parameter("Mode", DisplayType::enumType), std::nullopt, std::nullopt,
                              std::vector<std::pair<std::string, TranslatedString>>{
                                  {"ON", labelled("label_On", "On")},
                                  {"OFF", labelled(std::nullopt, "Off")}}}});
  // Column D has no mapping of its own. That lets the cases try a limit whose column is absent or
  // empty.
  c.mappings.push_back({"C", {parameter("MinFlow", DisplayType::numberType), "return 0;", "return D * 2;", std::nullopt}});
  DisplayParameter name = parameter("Name", DisplayType::stringType);
  // Three letters as in "Abc" pass, the five of "Hello" do not.
  name.configuredMaxLength = 4;
  DeviceProperty text;
  text.name = "DeviceName";
  text.type = PropertyType::string;
  name.inputDeviceProperties = {text};
  c.mappings.push_back({"NAME", {name, std::nullopt, std::nullopt, std::nullopt}});
  // M stands first as the group's indicator: when it is empty, A and B are ignored with a warning,
  // but when it is given and one of them is missing, the row is invalid.
  if (withGroups) c.groups = std::vector<std::vector<std::string>>{{"M", "A", "B"}};
  return c;
}

struct Case {
  const char* name;
  bool groups;
  ValueMap values;
  bool valid;
  std::vector<std::string> texts;
  size_t changes;
};

TEST(DisplayParameterChanges, ValuesAreCheckedByTheirParameters) {
  JavaScriptExecutor executor;
  // An invalid row gives no changes at all, even for its good columns: in the second case B and M
  // are fine, yet the count is 0. In the case with unknown columns X is reported although it is
  // empty, while RS485_BAUDRATE passes without a message.
  const std::vector<Case> cases{
      {"all good", true, {{"A", "450"}, {"B", "500"}, {"M", "on"}, {"NAME", "Abc"}}, true, {}, 4},
      {"rounded and limited by another column", true, {{"A", "600.5"}, {"B", "500"}, {"M", "OFF"}}, false,
       {"The specified value for A (601) is above the maximum value (600)."}, 0},
      {"missing indicator: a warning and nothing of the group taken over", true, {{"A", "450"}, {"B", "500"}, {"M", ""}},
       true, {"The following values will be ignored because the indicator M is missing: M, A, B."}, 0},
      {"indicator given, a number missing", true, {{"A", "450"}, {"M", "ON"}}, false,
       {"The following values must be specified together: M, A, B."}, 0},
      {"outside a group, an empty column named by the limit lifts it", true, {{"C", "99999"}, {"D", ""}}, false,
       {"Column D is unknown."}, 0},
      {"outside a group a limit naming an absent column does not apply", true, {{"C", "99"}}, true, {}, 1},
      {"without groups the expression gets no variables", false, {{"A", "5"}, {"B", "7"}}, false,
       {"A is not a number."}, 0},
      {"texts, enumerations and unknown columns", true,
       {{"X", ""}, {"NAME", "Hello"}, {"M", "maybe"}, {"RS485_BAUDRATE", "9600"}}, false,
       {"Column X is unknown.", "\"maybe\" is not a valid value for M. Valid values are: ON, OFF.",
        "NAME is longer than 4 characters."}, 0},
      {"not numbers", true, {{"B", "12,5"}, {"C", "NaN"}}, false, {"B is not a number.", "C is not a number."}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductionFileColumns mapped = columns(c.groups);
    auto result = DetermineDisplayParameterChangesUseCase(mapped, executor).execute(c.values);
    // Not the same as having no problems: a missing indicator gives a text and still a valid row.
    EXPECT_EQ(result.valid, c.valid);
    EXPECT_EQ(texts(result.exceptions), c.texts);
    EXPECT_EQ(result.changes.size(), c.changes);
  }
}

TEST(DisplayParameterChanges, ChangeValuesByKind) {
  JavaScriptExecutor executor;
  ProductionFileColumns mapped = columns(true);
  auto result = DetermineDisplayParameterChangesUseCase(mapped, executor)
                    .execute({{"A", "450"}, {"B", "500"}, {"M", "off"}, {"NAME", "Ab"}});
  ASSERT_EQ(result.changes.size(), 4u);
  // The changes come in the order of the mappings, A, B, M, NAME, not in that of the group, which
  // starts with M. A number is held as a 64-bit integer, not as the column's text.
  EXPECT_EQ(result.changes[0].value, DisplayParameterChangeValue(int64_t{450}));
  EXPECT_EQ(result.changes[2].parameter.name, "Mode");
  EXPECT_EQ(result.changes[2].value, DisplayParameterChangeValue(std::string("Off")));  // no name: the English text
  EXPECT_EQ(result.changes[3].value, DisplayParameterChangeValue(std::string("Ab")));
  auto on = DetermineDisplayParameterChangesUseCase(mapped, executor).execute({{"A", "450"}, {"B", "500"}, {"M", "On"}});
  EXPECT_EQ(on.changes[2].value, DisplayParameterChangeValue(std::string("label_On")));
}

}  // namespace
}  // namespace halvex::manufacturing
