/*
 * Runs small YAML documents through parsing, the record reader and the adapter, then checks the
 * resulting profile or the text of the failure. Most tests build a device profile in memory, wrap
 * their YAML in documentWith and hand both to uiProfileOf, since parameters are resolved against
 * the device's properties. Failing documents go through failureOf, which turns the exception into
 * a string that a table row can hold. A few tests skip that path and call the parser, the unit
 * converter, a display parameter or the default profile generator directly. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "domain/profiles/device_profile/string_property_encoder_decoder.h"
#include "domain/profiles/profile_exception.h"
#include "domain/profiles/ui_profile/ui_profile_adapter.h"
#include "ui_profile_test_support.h"

namespace halvex {
namespace {

using test::busProperty;
using test::deviceProfileOf;
using test::documentWith;

// The specific handlers stand before std::exception, which would otherwise take any of them
// derived from it and lose the type name. An invalid profile gives its type and message, the next
// two give the type alone, and other failures give their bare text, such as the one for an
// unsupported value.
std::string failureOf(const std::string& yaml, const DeviceProfile& deviceProfile) {
  try {
    // The profile is dropped: here it matters only whether reading throws.
    test::uiProfileOf(yaml, deviceProfile);
  } catch (const InvalidProfileException& e) {
    return "InvalidProfileException: " + e.message().value_or("");
  } catch (const TypeMismatchError&) {
    return "TypeMismatchError";
  } catch (const YamlParseError&) {
    return "YamlParseError";
  } catch (const std::exception& e) {
    return e.what();
  }
  return "read";
}

TEST(UiProfileReading, ScalarsFollowTheYamlCoreSchema) {
  struct Case {
    const char* yaml;
    const char* formatVersion;
  };
  // An unquoted 0.10 is a number and loses its trailing zero, while quotes keep the text as
  // written. The forms 2 and 2.0 stay distinct. An empty value and a missing key both give the
  // text "null", not an empty optional.
  const Case cases[] = {
      {"formatVersion: 0.10", "0.1"},
      {"formatVersion: \"0.10\"", "0.10"},
      {"formatVersion: '0.11'", "0.11"},
      {"formatVersion: 2", "2"},
      {"formatVersion: 2.0", "2.0"},
      {"formatVersion: yes", "yes"},  // a word, not a boolean
      {"formatVersion: true", "true"},
      {"formatVersion:", "null"},
      {"other: 1", "null"},
  };
  // No device properties are needed, because these documents declare no parameters.
  const auto device = deviceProfileOf({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(test::uiProfileOf(documentWith(c.yaml), *device).formatVersion(), c.formatVersion);
  }
}

TEST(UiProfileReading, DocumentsThatExpandThroughAliasesAreRefused) {
  // A few lines that expand to 40 MB in few nodes: each level repeats the one before ten times.
  const std::string longText(4096, 'x');
  // The anchor a holds 4096 characters, and each later line is a list of ten aliases to the line
  // before. So b stands for 10 copies, c for 100, d for 1000 and e for 10,000, which is 40,960,000
  // characters for e alone.
  std::string laughs = "a: &a " + longText + "\n";
  std::string previous = "a";
  for (char level = 'b'; level <= 'e'; ++level) {
    laughs += std::string(1, level) + ": &" + level + " [";
    // The first alias goes without a comma, giving [*a, *a, ...] with ten entries.
    for (int i = 0; i < 10; ++i) laughs += (i ? ", *" : "*") + previous;
    laughs += "]\n";
    // This moves on only after the line is complete, or a level would refer to itself instead of
    // the one before.
    previous = std::string(1, level);
  }
  // The text is valid YAML, so the refusal has to come from its expanded size and not from its
  // syntax.
  EXPECT_THROW(parseYamlMapping(laughs), YamlParseError);
  // The same shape at a modest size still reads.
  const auto small = parseYamlMapping("a: &a " + longText + "\nb: &b [*a, *a]\nc: [*b, *b]\n");
  // The path goes to the second b inside c, then to the first a inside that b. Finding the full
  // text there shows that nested aliases arrive as plain values. Expanded, this document holds 1 +
  // 2 + 4 = 7 copies, or 28,672 characters.
  EXPECT_EQ(small["c"][1][0].get<std::string>(), longText);
}

// The library reports empty documents without end for some broken texts: reading must still end,
// with the failure, and count the documents of a stream of several.
TEST(UiProfileReading, TextsOfNoneOrSeveralDocumentsEndWithTheirFailure) {
  // A lone comma must stop with "more than 16", so the count has a ceiling, while streams of two
  // and three documents are reported with their exact number.
  const struct {
    std::string yaml;
    std::string failure;  // empty: reads as a mapping
  } cases[] = {
      {",", "expected one YAML document, found more than 16"},
      {"a: 1\n,\n", "yaml-cpp: error at line 2, column 1: end of map not found"},
      {"a: 1\n---\nb: 2\n", "expected one YAML document, found 2"},
      {"a: 1\n---\nb: 2\n---\nc: 3\n", "expected one YAML document, found 3"},
      {"{:", "yaml-cpp: error at line 1, column 2: unknown token"},
      {"a: [1, 2]\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    // A text that reads must have an empty expected failure, and a parse error must match its
    // expected text exactly, including line and column where the parser gives them.
    try {
      const auto document = parseYamlMapping(c.yaml);
      EXPECT_EQ(c.failure, "") << "read";
    } catch (const YamlParseError& e) {
      EXPECT_EQ(std::string(e.what()), c.failure);
    } catch (const TypeMismatchError&) {
      EXPECT_NE(c.failure, "") << "not a mapping";
    }
  }
}

TEST(UiProfileReading, RootKeysFailWithTheirTexts) {
  const auto device = deviceProfileOf({});
  // Holds the required keys except the two demo mode ones, so a row can leave out or spoil one of
  // those and nothing else is at fault. It ends with a line break because the rows append further
  // root keys.
  const std::string base = "deviceDescription: D\nstrings: []\n"
                           "deviceDataWidgetConfiguration:\n  kpiDatapoints: []\n  getDeviceImage: x\n"
                           "  deviceDataSections: []\n";
  struct Case {
    std::string yaml;
    std::string failure;
  };
  // A missing or unknown choice, such as demoModeFamily or layout, fails with the list of
  // supported values, which are matched by exact capitals. A missing or wrongly typed flag, list
  // or map gives TypeMismatchError instead, and so do an empty document and a root that is a list.
  // An unknown root key such as DemoModeFamily is ignored. Two documents in one text, or an
  // unclosed bracket, already fail in the parser.
  const std::vector<Case> cases = {
      {base + "demoModeDefault: true\n", "A value must be provided. Supported values: Air, Water, Sensors"},
      {base + "demoModeDefault: true\ndemoModeFamily: air\n",
       "`air` is not one of the supported values: Air, Water, Sensors"},
      {base + "demoModeFamily: Air\n", "TypeMismatchError"},                        // demoModeDefault missing
      {base + "demoModeFamily: Air\ndemoModeDefault: yes\n", "TypeMismatchError"},  // a word is no boolean
      {base + "demoModeFamily: Air\ndemoModeDefault: true\nqvLoginsupport: 1\n", "TypeMismatchError"},
      {base + "demoModeFamily: Air\ndemoModeDefault: true\nDemoModeFamily: Air\n", "read"},
      {"deviceDescription: D\ndemoModeFamily: Air\ndemoModeDefault: true\n"
       "deviceDataWidgetConfiguration:\n  kpiDatapoints: []\n  getDeviceImage: x\n  deviceDataSections: []\n",
       "TypeMismatchError"},  // no strings
      {"deviceDescription: D\ndemoModeFamily: Air\ndemoModeDefault: true\nstrings: []\n", "TypeMismatchError"},
      {documentWith("screens:\n  - sections: []\n"), "A value must be provided. Supported values: Main, "
                                                      "Configuration, Diagnosis, AdvancedOperations, DeviceValues"},
      {documentWith("screens:\n  - layout: Main\n    sections: []\n"), "read"},
      {documentWith("screens:\n  - layout: Side\n    sections: []\n"),
       "`Side` is not one of the supported values: Main, Configuration, Diagnosis, AdvancedOperations, DeviceValues"},
      {"", "TypeMismatchError"},
      {"- a\n- b\n", "TypeMismatchError"},
      {documentWith("") + "---\n" + documentWith(""), "YamlParseError"},
      {documentWith("parameters: [\n"), "YamlParseError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(failureOf(c.yaml, *device), c.failure);
  }
}

TEST(UiProfileReading, FlagsAndTheProfileNameComeFromTheirPlaces) {
  // The UI profile takes its name from the device profile. The document has no key for it.
  const auto device = deviceProfileOf({}, "PROFILE_X");
  const auto defaults = test::uiProfileOf(documentWith("qvLoginSupport: false"), *device);
  EXPECT_EQ(defaults.name(), "PROFILE_X");
  EXPECT_TRUE(defaults.qvLoginSupport());  // other capitals: the key is not read
  EXPECT_TRUE(defaults.iOSdirectNFCsupport());
  // A profile read from a document is not marked as generated, unlike one from
  // DefaultUiProfileGenerator.
  EXPECT_FALSE(defaults.isGenerated());
  EXPECT_FALSE(defaults.isExternal());
  // Here the flags have the spelling the reader takes, with a small s in "support", so false
  // replaces the default of true. The unknown demoModeFamilyX does no harm.
  const auto set = test::uiProfileOf(documentWith("qvLoginsupport: false\niOSdirectNFCsupport: false\n"
                                                  "demoModeFamilyX: 1"),
                                     *device);
  EXPECT_FALSE(set.qvLoginSupport());
  EXPECT_FALSE(set.iOSdirectNFCsupport());
  // Read twice, never equal: each reading has its own string table.
  EXPECT_FALSE(test::uiProfileOf(documentWith(""), *device) == test::uiProfileOf(documentWith(""), *device));
}

TEST(UiProfileReading, TranslatedTextsResolveLabelsInlineTextsAndFailures) {
  const auto device = deviceProfileOf({busProperty("P")});
  struct Case {
    std::string title;
    std::string expectedEnglish;
    std::optional<std::string> expectedGerman;
  };
  // A label takes its texts from the strings table, and so does a map whose en is empty. A map
  // with its own en ignores the table even when it names a label, so German stays absent and is
  // not borrowed from label_A. A number or a list does not fail the profile but yields a fixed
  // placeholder text.
  const std::vector<Case> cases = {
      {"label_A", "A text", "Ein Text"},
      {"{name: label_A, en: ''}", "A text", "Ein Text"},
      {"{name: label_A, en: Own}", "Own", std::nullopt},
      {"{en: Inline, de: }", "Inline", std::nullopt},
      {"12", "failed parsing translated string", std::nullopt},
      {"[1, 2]", "failed parsing translated string", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto profile = test::uiProfileOf(
        documentWith("parameters:\n  - name: P\n    displayTitle: " + c.title + "\n"), *device);
    const auto& title = *profile.parameters().at(0).displayTitle;
    EXPECT_EQ(title.en, c.expectedEnglish);
    EXPECT_EQ(title.de, c.expectedGerman);
  }
  // Label names are matched by exact capitals, and an unknown label fails the whole profile,
  // unlike the unreadable titles above.
  EXPECT_EQ(failureOf(documentWith("parameters:\n  - name: P\n    displayTitle: Label_A\n"), *device),
            "InvalidProfileException: Translated string with name \"Label_A\" not found");
  // The first entry of a name wins.
  const auto twice = test::uiProfileOf(documentWith("parameters:\n  - name: P\n    displayTitle: label_A\n") +
                                           "strings:\n  - {name: label_A, en: First}\n  - {name: label_A, en: Second}\n",
                                       *device);
  // The document now has two strings keys, because documentWith already wrote one with "A text".
  // The later key replaces the earlier, and within that later table the first entry for label_A is
  // taken.
  EXPECT_EQ(twice.parameters().at(0).displayTitle->en, "First");
}

TEST(DisplayParameterReading, KeysAreReadAndAdaptedAgainstTheDeviceProfile) {
  // The order A, B, C matters, as resolved properties come back in the device's order. C is a
  // string, so busProperty gives it 16 bytes, which the length check below relies on.
  const auto device = deviceProfileOf({busProperty("A"), busProperty("B"), busProperty("C", PropertyType::string)});
  const auto profile = test::uiProfileOf(documentWith(R"(parameters:
  - name: A
  - name: Both
    displayType: Number
    inputDeviceProperties: [B, A, A, Missing]
    outputDeviceProperties: [B]
    editable: on
    decimalDigits: 2.9
    minValue: 1
    maxValue: 2.5
    enableNegativeInput: yes
    displayUnit: PASCAL
  - name: C
    displayType: String
    editable: false
    outputDeviceProperties: [C]
    overriddenDeviceProperties: [C]
  - name: E
    displayType: Enum
    inputDeviceProperties: [A]
    enumValues:
      1: label_A
      0: {en: Zero}
  - name: EmptyOption
    displayType: Enum
    enumValues:
      0: label_A
      1:
)"),
                                         *device);
  const auto& ps = profile.parameters();
  // Stops the test here on a wrong count, since the lines below index up to ps[4].
  ASSERT_EQ(ps.size(), 5u);
  EXPECT_EQ(ps[0].displayType, DisplayType::numberType);
  // With no inputDeviceProperties written, the parameter reads the device property that has its
  // own name.
  EXPECT_EQ(ps[0].inputDeviceProperties, std::vector<DeviceProperty>{busProperty("A")});
  EXPECT_TRUE(ps[0].outputDeviceProperties.empty());  // not editable
  // The document lists B, A, A, Missing. The result follows the device's order, drops the repeated
  // A and leaves out the name the device doesn't know, without failing.
  EXPECT_EQ(ps[1].inputDeviceProperties, (std::vector<DeviceProperty>{busProperty("A"), busProperty("B")}));
  EXPECT_EQ(ps[1].outputDeviceProperties, std::vector<DeviceProperty>{busProperty("B")});
  EXPECT_EQ(ps[1].editable, Editable::yes);
  // The written 2.9 is cut to 2, not rounded to 3.
  EXPECT_EQ(ps[1].decimalDigits, 2);
  EXPECT_EQ(ps[1].maxValue, 2.5);
  EXPECT_EQ(ps[1].enableNegativeInput, true);
  // A unit code is replaced by its display text, while the code itself stays available as the
  // name.
  EXPECT_EQ(ps[1].displayUnit->en, "Pa");
  EXPECT_EQ(ps[1].displayUnit->name, "PASCAL");
  // C lists itself as an output but is not editable, so the list is dropped. Its overridden
  // properties are kept.
  EXPECT_TRUE(ps[2].outputDeviceProperties.empty());
  EXPECT_EQ(ps[2].overriddenDeviceProperties, std::vector<DeviceProperty>{busProperty("C")});
  // No maxLength is written, so the 16 comes from the byte count of C, even though this parameter
  // has no outputs.
  EXPECT_EQ(ps[2].maxLength(), 16);
  ASSERT_TRUE(ps[3].enumValues);
  // Options keep the order of the document and are not sorted by number: 1 is written before 0 and
  // comes first.
  EXPECT_EQ(ps[3].enumValues->at(0).first, 1);
  EXPECT_EQ(ps[3].enumValues->at(0).second.en, "A text");
  EXPECT_EQ(ps[3].enumValues->at(1).second.en, "Zero");
  EXPECT_FALSE(ps[4].enumValues);  // one empty option drops the map
}

// The derived maximum length of a text value, by what the parameter writes.
TEST(DisplayParameterMaxLength, FollowsTheConfigurationTheCodingOrTheBytesButNeverCutsAnIpAddress) {
  // Builds a string property with a chosen size. Without a coding it counts as raw text, whose
  // length limit is its number of bytes.
  const auto text = [](const std::string& name, int64_t bytes, std::shared_ptr<StringPropertyEncoderDecoder> coding = nullptr) {
    auto p = busProperty(name, PropertyType::string);
    p.numberOfBytes = bytes;
    p.stringPropertyEncoderDecoder = std::move(coding);
    return p;
  };
  // The rows show which rule wins. An IP address has no limit, even against a configured 8,
  // because 4 bytes of address can take 15 characters as text. SetIpHostAddress and the plain
  // DeviceName differ in nothing but their name, so the name alone can mark an address, as the
  // IPv4 coding can. After that come the configured length, the longest text of the coding and
  // last the bytes. A MAC address of 6 bytes needs 12 digits and 5 separators, which makes 17.
  const struct {
    const char* what;
    DeviceProperty property;
    std::optional<int64_t> configured, expected;
  } cases[] = {
      {"an IP-address data point of raw text", text("SetIpHostAddress", 16), std::nullopt, std::nullopt},
      {"an IP-address data point, even when configured", text("SetIpGateway", 16), 8, std::nullopt},
      {"a configured length", text("DeviceName", 16), 10, 10},
      {"another data point coded as an address", text("ModuleIpAddress", 4, std::make_shared<Ipv4EncoderDecoder>()), std::nullopt, std::nullopt},
      {"a MAC address coding: its longest text", text("ModuleMacAddress", 6, std::make_shared<MacAddressEncoderDecoder>()), std::nullopt, 17},
      {"plain text: its bytes", text("DeviceName", 16), std::nullopt, 16},
      {"a number has none", busProperty("SetPoint"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The parameter is filled by hand, without YAML or adapter, so the result depends on just
    // these three fields.
    DisplayParameter parameter;
    parameter.name = c.property.name;
    parameter.outputDeviceProperties = {c.property};
    parameter.configuredMaxLength = c.configured;
    EXPECT_EQ(parameter.maxLength(), c.expected);
  }
}

TEST(DisplayParameterReading, BadValuesFailTheWholeProfile) {
  const auto device = deviceProfileOf({busProperty("A")});
  struct Case {
    std::string entry;
    std::string failure;
  };
  // The words for flags are matched by exact capitals: yes and on are accepted elsewhere in these
  // tests, but Yes is not. An unknown unit is reported in JSON form, hence the quotes inside
  // [\"m3\"]. An enum option needs a whole number as its key, so x fails in the number parser with
  // a message of two lines.
  const std::vector<Case> cases = {
      {"displayType: Numeric", "`Numeric` is not one of the supported values: Number, String, Enum, Button, Warning, Text"},
      {"buttonAction: START",
       "`START` is not one of the supported values: START_CALIBRATION_DIALOG, START_MID_ACTIVATION, START_MID_REPORT, "
       "RESET_CONFIGURATION, LOAD_COMMISSIONING_REPORT, LOAD_CALIBRATION_CERTIFICATE, LOAD_MID_REPORT, RESTART_DEVICE, "
       "DIGITAL_OWNERSHIP, CONFIGURED_WORKFLOW, SIMPLE_COMMISSIONING, SHOW_SCREEN, LIVE_TREND, DISABLE_NFC, ENABLE_POE, "
       "DISABLE_POE, SHOW_REPORTS, ANGLE_CORRECTION, ACTIVE_CALIBRATION, TRIVEX_COMMISSIONING, SEND_CONFIGURATION, "
       "RS485_COMMUNICATION"},
      {"editable: maybe", "Couldn't parse editable for 'maybe'"},
      {"editable: Yes", "Couldn't parse editable for 'Yes'"},
      {"enableNegativeInput: Yes", "Couldn't parse boolean from 'Yes'"},
      {"displayUnit: 5", "unknown display unit: 5"},
      {"displayUnit: [m3]", "unknown display unit: [\"m3\"]"},
      {"inputDeviceProperties: [A, 3]", "TypeMismatchError"},
      {"enumValues: {x: label_A}", "Invalid radix-10 number (at character 1)\nx"},
      {"decimalDigits: two", "TypeMismatchError"},
      {"displayTitle: label_Missing", "InvalidProfileException: Translated string with name \"label_Missing\" not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // The four spaces make the entry a further key of parameter A.
    EXPECT_EQ(failureOf(documentWith("parameters:\n  - name: A\n    " + c.entry + "\n"), *device), c.failure);
  }
  // A parameter needs a name, and it must be text. A number is not converted here, unlike for
  // formatVersion.
  EXPECT_EQ(failureOf(documentWith("parameters:\n  - displayType: Number\n"), *device), "TypeMismatchError");
  EXPECT_EQ(failureOf(documentWith("parameters:\n  - name: 5\n"), *device), "TypeMismatchError");
}

TEST(DisplayUnitReading, CodesLabelsAndMaps) {
  struct Case {
    std::string value;
    std::optional<std::string> name;
    std::string english;
  };
  // A known code gives its symbol and keeps the code as name. A label is only recorded, with an
  // empty English text, since no strings table is consulted at this stage. A map saying m3 is
  // recognised as the code M3, while a map with another text stays inline and has no name.
  const std::vector<Case> cases = {
      {"M3", "M3", "m\u00b3"},
      {"KELVIN", "KELVIN", "\u00b0K"},
      {"DIFFERENTIAL_KELVIN", "DIFFERENTIAL_KELVIN", "\u2206\u00b0K"},
      {"GALLONS_PER_MINUTE", "GALLONS_PER_MINUTE", "gpm"},
      {"label_Unit", "label_Unit", ""},
      {"{en: m3}", "M3", "m\u00b3"},
      {"{en: bar, de: Bar}", std::nullopt, "bar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The parser takes a mapping, so the value is wrapped under v. It has to be copied out, as a
    // reference into the temporary mapping would dangle after this statement.
    const auto value = parseYamlMapping("v: " + c.value)["v"];
    const auto dto = DisplayUnitConverter::fromJson(&value);
    ASSERT_TRUE(dto);
    EXPECT_EQ(dto->name, c.name);
    EXPECT_EQ(dto->en, c.english);
  }
}

TEST(UiProfileReading, SectionsNameKnownParametersAndAllSectionsKeepsTheirOrder) {
  const auto device = deviceProfileOf({busProperty("A"), busProperty("B")});
  const std::string parameters = "parameters:\n  - name: A\n  - name: B\n";
  // This replaces the default data widget of documentWith, so the document still has a single one.
  const std::string dataWidget = "deviceDataWidgetConfiguration:\n  kpiDatapoints: [A, B]\n  getDeviceImage: x\n"
                                 "  deviceDataSections:\n    - parameters: [A]\n      title: label_A\n"
                                 "    - parameters: [B]\n      isVisible: return true;\n";
  const std::string panels = "deviceHealthWidgetConfiguration:\n  section:\n    parameters: [B]\n"
                             "deviceFeaturesWidgetConfiguration:\n  sections:\n    - parameters: [A, B]\n"
                             "deviceEnergyWidgetConfiguration:\n  datapointGroups:\n    - groupId: g\n      datapointIds: [B]\n";
  const auto profile = test::uiProfileOf(documentWith(parameters + panels, dataWidget), *device);
  const auto sections = profile.allSections();
  // Two data sections come first, then one from health and one from features, which makes four.
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].title->en, "A text");
  EXPECT_EQ(sections[1].isVisible, "return true;");
  EXPECT_EQ(sections[2].parameters.at(0).name, "B");      // health
  EXPECT_EQ(sections[3].parameters.size(), 2u);           // features; energy adds none
  // The energy widget adds no section but still resolves its own parameters from the datapoint
  // ids.
  EXPECT_EQ(profile.energyWidget()->parameters().size(), 1u);
  EXPECT_EQ(profile.dataWidget().kpiDatapoints.size(), 2u);

  // The health, energy and features widgets are optional, and leaving them out leaves the two data
  // sections.
  const auto onlyData = test::uiProfileOf(documentWith(parameters, dataWidget), *device);
  EXPECT_EQ(onlyData.allSections().size(), 2u);

  // The document declares no parameters, so even the first KPI name has nothing to refer to. Names
  // are looked up among the declared parameters, not among the device's properties, where A
  // exists.
  EXPECT_EQ(failureOf(documentWith("", "deviceDataWidgetConfiguration:\n  kpiDatapoints: [A]\n  getDeviceImage: x\n"
                                       "  deviceDataSections: []\n"),
                      *device),
            "InvalidProfileException: Display parameter with name \"A\" not found");
  EXPECT_EQ(failureOf(documentWith(parameters + "deviceHealthWidgetConfiguration:\n  section:\n    parameters: [Z]\n"),
                      *device),
            "InvalidProfileException: Display parameter with name \"Z\" not found");
}

TEST(DefaultUiProfile, ShowsEveryDataPointButTheTagIdentifiers) {
  auto text = busProperty("Name", PropertyType::string, false);
  auto serial = busProperty("Serial", PropertyType::serial, false);
  auto fixpoint = busProperty("Flow");
  fixpoint.decimalPlaces = 2;
  // The two tag identifiers sit between the other properties, so the indexes 0, 1 and 2 below also
  // show that the remaining order is kept: Flow, Name, Serial.
  const auto device = deviceProfileOf({fixpoint, busProperty("NfcSecurityIdentificationCode"), text,
                                       busProperty("NfcChipIdentification"), serial});
  const auto profile = DefaultUiProfileGenerator::getDefaultUiProfile(*device);
  EXPECT_TRUE(profile.isGenerated());
  EXPECT_EQ(profile.formatVersion(), "0.11");
  // With no document to take a description from, the name of the device profile is used.
  EXPECT_EQ(profile.deviceDescription(), "PROFILE_TEST");
  EXPECT_TRUE(profile.qvLoginSupport());
  ASSERT_EQ(profile.parameters().size(), 3u);
  EXPECT_EQ(profile.parameters()[0].displayType, DisplayType::numberType);
  EXPECT_EQ(profile.parameters()[0].editable, Editable::yes);
  // The digits come from the decimalPlaces of the property, and the title below is its name.
  EXPECT_EQ(profile.parameters()[0].decimalDigits, 2);
  EXPECT_EQ(profile.parameters()[0].displayTitle->en, "Flow");
  EXPECT_EQ(profile.parameters()[1].displayType, DisplayType::stringType);
  // A read-only property becomes a parameter that can't be edited.
  EXPECT_EQ(profile.parameters()[1].editable, Editable::no);
  EXPECT_EQ(profile.parameters()[2].displayType, DisplayType::stringType);
  EXPECT_EQ(profile.dataWidget().getDeviceImage.code, "return 'BEE';");
  ASSERT_EQ(profile.dataWidget().deviceDataSections.size(), 1u);
  // All three parameters go into one section.
  EXPECT_EQ(profile.dataWidget().deviceDataSections[0].parameters.size(), 3u);

  const auto onlyTag = DefaultUiProfileGenerator::getDefaultUiProfile(
      *deviceProfileOf({busProperty("NfcSecurityIdentificationCode"), busProperty("NfcChipIdentification")}));
  EXPECT_TRUE(onlyTag.parameters().empty());
  // When nothing is left to show, the single section still exists and is merely empty, so code
  // that takes the first section keeps working.
  EXPECT_TRUE(onlyTag.dataWidget().deviceDataSections.at(0).parameters.empty());
}

}  // namespace
}  // namespace halvex
