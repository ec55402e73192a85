/*
 * Reads YAML into records, writes the records out as plain values and checks that these read back
 * equal. Text goes through parseYamlMapping and UiProfileDto::fromJson, then toJson, and for a
 * round trip through fromJson once more. The adapter and the device profile take no part, so
 * labels stay unresolved and a parameter may name properties that exist nowhere. The first test
 * compares whole records, and the others fix the written forms, the order of the keys and the
 * behaviour of single converters.
 */
#include <gtest/gtest.h>

#include "domain/profiles/ui_profile/dto/ui_profile_dto.h"
#include "ui_profile_test_support.h"

namespace halvex {
namespace {

using test::documentWith;

// Stops at the record. A text that can't be read throws out of here and fails the calling test.
UiProfileDto readText(const std::string& yaml) { return UiProfileDto::fromJson(parseYamlMapping(yaml)); }

// Follows the keys from one object to the next and returns a reference into the value passed in,
// which must therefore outlive the result. A missing key throws instead of being added, and an
// empty path gives the value itself. It takes object keys only, so callers step into lists with
// at(0) afterwards.
const PlainValue& at(const PlainValue& value, std::initializer_list<PlainValue::object_t::key_type> path) {
  const PlainValue* node = &value;
  for (const auto& key : path) node = &node->at(key);
  return *node;
}

// Written documents read back as the same records, whatever form the source used for a value.
TEST(UiProfileWriting, EveryFormOfAValueReadsBackAsTheSameRecord) {
  struct Case {
    const char* what;
    std::string yaml;
  };
  // Ends inside the entry of P, so a row that continues with four spaces adds keys to that
  // parameter.
  const std::string parameter = "parameters:\n  - name: P\n";
  // The rows gather forms that a writer could easily merge or lose: a quoted 0.10 beside the
  // number 0.10, a label beside a map that names a label, an empty list beside an absent one, a
  // negative option number, the repeated X in a property list, a list of mixed types, and Zeta
  // placed before Alpha.
  const std::vector<Case> cases = {
      {"the keys every profile needs", documentWith("")},
      {"a format version given as a number", documentWith("formatVersion: 0.10")},
      {"a quoted format version", documentWith("formatVersion: '0.10'")},
      {"both support flags written", documentWith("qvLoginsupport: false\niOSdirectNFCsupport: true")},
      {"titles as label, as bare label map, inline with a name, as a number, with a language left empty",
       documentWith(parameter + "    displayTitle: label_A\n"
                                "    inputHint: {name: label_A, en: ''}\n"
                                "    parameterDescription:\n"
                                "      title: {name: label_A, en: Own, de: Eigen}\n"
                                "      text: 12\n"
                                "      image: pic.png\n"
                                "    enumValues:\n"
                                "      0: label_A\n"
                                "      -3: {en: Minus, de: }\n")},
      {"a label reference that also carries a language", documentWith(parameter + "    displayTitle: {name: label_A, en: '', de: D}")},
      {"boolean words and editable words",
       documentWith(parameter + "    editable: on\n    enableNegativeInput: yes\n    isReusableTextComponentGroupRoot: false")},
      {"a unit code", documentWith(parameter + "    displayUnit: PASCAL")},
      {"the cubic metre unit as a map", documentWith(parameter + "    displayUnit: {en: m3}")},
      {"a unit by label and one inline", documentWith(parameter + "    displayUnit: label_A\n  - name: Q\n    displayUnit: {en: rpm}")},
      {"numbers of every kind",
       documentWith(parameter + "    decimalDigits: 2\n    minValue: -1.5\n    maxValue: 100\n    maxLength: 8\n"
                                "    displayType: Number\n    buttonAction: LIVE_TREND\n"
                                "    outputDeviceProperties: [A, B]\n    inputDeviceProperties: []")},
      {"an empty workflow list, no show screens", documentWith("configuredWorkflows: []")},
      {"a workflow whose flags differ from their defaults",
       documentWith("configuredWorkflows:\n"
                    "  - name: W\n    workflowTitle: label_A\n    isButtonPrimary: false\n"
                    "    isExpectingPoweredDevice: true\n    isExpectingCloudConnectivity: true\n"
                    "    steps:\n      - {type: WRITE, sections: [{parameters: [A], isVisible: return true;}]}\n")},
      {"screens with every layout",
       documentWith("screens:\n"
                    "  - {layout: Main, sections: [], image: i.png}\n"
                    "  - {layout: DeviceValues, getImageName: return 'x';, sections: [{parameters: [A], title: label_A}]}")},
      {"MID values of different kinds and an absent timer",
       documentWith("midActivationConfiguration:\n"
                    "  midDeviceCheckParameter: A\n  midDeviceCheckParameterIsMidDeviceValue: 1.5\n"
                    "  midLockedCheckParameter: B\n  midLockedCheckParameterActivatedValue: [1, x]\n"
                    "  activateDevice: C\n  activateDeviceValue: 1\n  commissioningTime: D\n"
                    "  beforeWriteOutputDeviceProperties: [X, Y, X]\n")},
      {"maps kept in document order",
       documentWith("preCommissioningConfiguration:\n"
                    "  productionFileMappings:\n"
                    "    Zeta: {parameter: Z, valueMap: {b: B, a: A}}\n"
                    "    Alpha: {parameter: A, minValue: '1'}\n"
                    "  productionFileGroups: [[Zeta, Alpha]]\n"
                    "  sectionsLeft: []\n  sectionsRight: []\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const UiProfileDto read = readText(c.yaml);
    const PlainValue written = read.toJson();
    // If the quoted 0.10 were written as a number, it would come back as 0.1 and the records would
    // differ. The written value is printed on failure to show which form was lost.
    EXPECT_TRUE(UiProfileDto::fromJson(written) == read) << "written: " << written.dump(1);
    // Writing a second time must change nothing, so a written document is already in its final
    // form.
    EXPECT_EQ(UiProfileDto::fromJson(written).toJson(), written);
  }
}

TEST(UiProfileWriting, ValuesAreWrittenInTheFormsTheDocumentUses) {
  // The added demoModeFamily repeats a key that documentWith has already set to Air.
  const PlainValue written = readText(documentWith(
                                          "formatVersion: 0.10\n"
                                          "demoModeFamily: Sensors\n"
                                          "parameters:\n"
                                          "  - name: P\n"
                                          "    displayTitle: label_A\n"
                                          "    displayUnit: DEGREE_CELSIUS\n"
                                          "    enableNegativeInput: on\n"
                                          "    editable: yes\n"
                                          "    enumValues: {1: label_A}\n"
                                          "    displayType: Enum\n"))
                                 .toJson();
  EXPECT_EQ(written.at("formatVersion"), "0.1");
  // The later of the two keys wins, so Sensors is written.
  EXPECT_EQ(written.at("demoModeFamily"), "Sensors");
  const PlainValue& p = written.at("parameters").at(0);
  EXPECT_EQ(p.at("displayTitle"), "label_A");  // a reference stays a reference
  // The unit is written as its code, not as the symbol it stands for on display.
  EXPECT_EQ(p.at("displayUnit"), "DEGREE_CELSIUS");
  // Flags are written as text, not as JSON booleans, and the words on and yes both become "true".
  EXPECT_EQ(p.at("enableNegativeInput"), "true");
  EXPECT_EQ(p.at("editable"), "true");
  EXPECT_EQ(p.at("displayType"), "Enum");
  // Option numbers become text, because object keys can't be numbers.
  EXPECT_EQ(p.at("enumValues"), PlainValue::parse(R"({"1": "label_A"})"));
  const PlainValue& entry = written.at("strings").at(0);
  // Languages the document leaves out are still written under their keys, as null.
  EXPECT_EQ(entry, PlainValue::parse(R"({"name": "label_A", "en": "A text", "es": null, "de": "Ein Text",
                                         "fr": null, "it": null, "ru": null, "zh": null})"));
}

// Every key is written, absent ones as none, in the order of the document's root table; the
// flags keep the spelling the reader takes.
TEST(UiProfileWriting, AbsentValuesAreWrittenAsNoneUnderEveryKey) {
  const PlainValue written = readText(documentWith("parameters:\n  - name: P\n")).toJson();
  std::vector<std::string> keys;
  // Collects the keys in the order the value holds them, so the comparison below covers both their
  // presence and their order. That order comes from the writer: the document itself starts with
  // deviceDescription and has no formatVersion.
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "formatVersion", "deviceDescription", "demoModeFamily", "demoModeDefault", "qvLoginsupport",
                      "iOSdirectNFCsupport", "screens", "strings", "parameters", "deviceDataWidgetConfiguration",
                      "deviceHealthWidgetConfiguration", "deviceEnergyWidgetConfiguration",
                      "deviceFeaturesWidgetConfiguration", "calibrationConfiguration", "midActivationConfiguration",
                      "midReportConfiguration", "trendConfiguration", "resetAndRestartConfiguration",
                      "configuredWorkflows", "showScreenConfigurations", "disableNfcConfiguration",
                      "simpleCommissioningConfiguration", "poeActivationWorkflow", "trivexCommissioningConfiguration",
                      "preCommissioningConfiguration", "activeVavCalibrationConfiguration"}));
  // An absent format version is the exception: the reader turns it into the text "null", and that
  // text is written, not a null.
  EXPECT_EQ(written.at("formatVersion"), "null");
  // An absent flag stays null in the record. The default of true seen in a finished profile is
  // applied later, so writing does not turn it into an explicit value.
  EXPECT_TRUE(written.at("qvLoginsupport").is_null());
  EXPECT_TRUE(written.at("configuredWorkflows").is_null());
  EXPECT_TRUE(at(written, {"parameters"}).at(0).at("displayTitle").is_null());
  EXPECT_TRUE(at(written, {"parameters"}).at(0).at("enumValues").is_null());
  // An empty list that was present stays an empty list and must not turn into null, which stands
  // for an absent one.
  EXPECT_EQ(at(written, {"deviceDataWidgetConfiguration", "deviceDataSections"}), PlainValue::array());
}

TEST(UiProfileWriting, ConvertersWriteWhatTheyRead) {
  EXPECT_TRUE(BooleanConverter::toJson(std::nullopt).is_null());
  EXPECT_EQ(BooleanConverter::toJson(false), "false");
  EXPECT_EQ(StringConverter::toJson(std::string("0.11")), "0.11");
  // This text has a name and also texts of its own. Written as the bare name, it would lose E and
  // Z, so the round trip needs the full form.
  TranslatedStringDto inlineText;
  inlineText.name = "n";
  inlineText.en = "E";
  inlineText.zh = "Z";
  const PlainValue written = TranslatedStringConverter::toJson(inlineText);
  EXPECT_EQ(TranslatedStringConverter::fromJson(&written), inlineText);
  // A pure label is written as its bare name, the short form that reads back as a label.
  const PlainValue label = TranslatedStringConverter::toJson(TranslatedStringDto::label("x"));
  EXPECT_EQ(label, "x");
  EXPECT_EQ(TranslatedStringConverter::fromJson(&label), TranslatedStringDto::label("x"));
  // A number can't be a title, so reading it yields the placeholder text. Once written, that text
  // has to read back as an English text, not as the name of a label, which would leave it to be
  // looked up in the strings table.
  const PlainValue number = 12;
  const PlainValue failed = TranslatedStringConverter::toJson(TranslatedStringConverter::fromJson(&number));
  EXPECT_EQ(TranslatedStringConverter::fromJson(&failed)->en, "failed parsing translated string");
}

}  // namespace
}  // namespace halvex
