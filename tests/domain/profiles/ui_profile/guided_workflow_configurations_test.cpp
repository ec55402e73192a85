/*
 * Checks how the workflow configurations of a UI profile are read from YAML, validated and
 * gathered into sections. Each test writes one configuration, which is merged with a fixed set of
 * parameters and then takes one of two paths. profileWith goes all the way to a UiProfile, where
 * names are resolved to parameters and strings, while dtoWith stops at the plain record that the
 * record validators work on. Reading failures are compared as one outcome text, validator findings
 * as a list whose order counts.
 */
#include <gtest/gtest.h>

#include "domain/profiles/profile_exception.h"
#include "domain/profiles/validation/guided_workflow_validators.h"
#include "ui_profile_test_support.h"

namespace halvex {
namespace {

using test::busProperty;
namespace Dto = WorkflowConfigurationDtoValidators;

// These properties back the parameters of the same names in kParameters. Go has no property here
// because it is a button.
DeviceProfilePtr deviceProfile() {
  return test::deviceProfileOf({busProperty("A"), busProperty("B"), busProperty("Mode"), busProperty("Name", PropertyType::string)});
}

// Tests refer to these names, so renaming one breaks configurations far below. label_A is used for
// Mode but not defined here, so it has to come from the strings of the shared document.
const std::string kParameters = R"(parameters:
  - {name: A, editable: true}
  - {name: B, editable: true}
  - {name: Mode, displayType: Enum, editable: true, enumValues: {0: label_A, 1: label_B}}
  - {name: Name, displayType: String, editable: true}
  - {name: Go, displayType: Button, buttonAction: CONFIGURED_WORKFLOW}
strings:
  - {name: label_B, en: B text}
  - {name: label_Title, en: Title}
)";

// The shared document has a "strings" key of its own: parameters and the extra strings come from an import.
UiProfile profileWith(const std::string& configuration) {
  // The configuration under test is placed in the shared document before anything is merged, so it
  // goes through the same YAML parsing as the rest.
  auto yaml = test::documentWith(configuration);
  const auto document = parseYamlMapping(yaml);
  auto extra = parseYamlMapping(kParameters);
  auto merged = document;
  // Parameters are replaced as a whole, but strings are appended below, because replacing them
  // would lose those that the shared document defines.
  merged["parameters"] = extra["parameters"];
  for (const auto& s : extra["strings"]) merged["strings"].push_back(s);
  return UiProfileAdapter::toUiProfile(UiProfileDto::fromJson(merged), *deviceProfile());
}

// Stops before the adapter, so no name is looked up. This lets validator tests use titles such as
// "t" that are no defined strings, and it is why the extra strings are not merged here.
UiProfileDto dtoWith(const std::string& configuration) {
  auto merged = parseYamlMapping(test::documentWith(configuration));
  merged["parameters"] = parseYamlMapping(kParameters)["parameters"];
  return UiProfileDto::fromJson(merged);
}

// Gives what reading ended with: in the tables below that is either the word TypeMismatchError,
// for a missing field or a wrong type, or the full message of the failure.
std::string outcomeOf(const std::string& configuration) {
  return test::readingOutcome([&] { profileWith(configuration); });
}

struct FailureCase {
  std::string yaml;
  std::string outcome;
};

// Uses EXPECT and a trace with the YAML, so one failing row is named and the rows after it still
// run.
void expectOutcomes(const std::vector<FailureCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(outcomeOf(c.yaml), c.outcome);
  }
}

// The texts are written without the validator's name, which prefixed adds before comparing.
struct TextsCase {
  std::string yaml;
  std::vector<std::string> texts;
};

std::vector<std::string> prefixed(const std::string& prefix, const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(prefix + t);
  return out;
}

// Covers the defaults: a step without a type is a CONFIGURATION step, isButtonPrimary is true when
// it is missing or null, and the other flags are false. Sections given as null are accepted like
// missing ones.
TEST(ConfiguredWorkflows, ReadWithDefaultsAndResolveTheirSections) {
  const auto profile = profileWith(R"(
configuredWorkflows:
  - name: Go
    workflowTitle: Commissioning
    isExpectingPoweredDevice: true
    steps:
      - sections: [{title: label_Title, parameters: [A, Mode], isVisible: return true;}]
      - {type: WRITE}
      - {type: SUCCESS, sections: null}
  - {name: Bare, workflowTitle: Nothing, isButtonPrimary: null}
)");
  const auto& workflows = *profile.configurations().configuredWorkflows;
  ASSERT_EQ(workflows.size(), 2u);
  EXPECT_TRUE(workflows[0].isButtonPrimary);
  EXPECT_TRUE(workflows[0].isExpectingPoweredDevice);
  EXPECT_FALSE(workflows[0].isExpectingCloudConnectivity);
  ASSERT_EQ(workflows[0].steps.size(), 3u);
  EXPECT_EQ(workflows[0].steps[0].type, ConfigurableWorkflowStepType::configuration);
  // The section names its parameters as text, and reading replaces each name with the parameter
  // itself, so its properties can be reached from here.
  EXPECT_EQ(workflows[0].steps[0].sections[0].parameters[1].name, "Mode");
  EXPECT_EQ(workflows[0].steps[0].sections[0].title->en, "Title");
  EXPECT_EQ(toString(workflows[0].steps[2].type), "SUCCESS");
  EXPECT_TRUE(workflows[1].isButtonPrimary);
  EXPECT_TRUE(workflows[1].steps.empty());
  EXPECT_EQ(configuredWorkflowNames(profile.configurations()), (std::vector<std::string>{"Go", "Bare"}));
  // Only the first step of the first workflow has a section, so the three steps together add one.
  EXPECT_EQ(profile.allSections().size(), 1u);

  // A missing key leaves the optional empty, while an empty list gives a present but empty value.
  // Callers can tell the two apart.
  EXPECT_FALSE(profileWith("").configurations().configuredWorkflows);
  EXPECT_TRUE(profileWith("configuredWorkflows: []").configurations().configuredWorkflows->empty());

  // The first four rows fail on shape: a missing title, a quoted 'yes' where a boolean is needed,
  // a type in lower case, and a step that is no mapping. The last two are well formed and fail
  // when their names are looked up.
  expectOutcomes({
      {"configuredWorkflows: [{name: Go}]", "TypeMismatchError"},
      {"configuredWorkflows: [{name: Go, workflowTitle: T, isButtonPrimary: 'yes'}]", "TypeMismatchError"},
      {"configuredWorkflows: [{name: Go, workflowTitle: T, steps: [{type: write}]}]",
       "`write` is not one of the supported values: CONFIGURATION, WRITE, SUCCESS"},
      {"configuredWorkflows: [{name: Go, workflowTitle: T, steps: [WRITE]}]", "TypeMismatchError"},
      {"configuredWorkflows: [{name: Go, workflowTitle: T, steps: [{sections: [{parameters: [Gone]}]}]}]",
       "Display parameter with name \"Gone\" not found"},
      {"configuredWorkflows: [{name: Go, workflowTitle: T, steps: [{sections: [{parameters: [A], title: label_None}]}]}]",
       "Translated string with name \"label_None\" not found"},
  });
}

// A workflow without steps gives two texts, since an empty list also has no success step. Repeated
// names are reported once for the whole list. In the third row only the first workflow is reported
// for its name: a single blank counts as a name.
TEST(ConfiguredWorkflows, RecordChecksGiveTheirTextsInOrder) {
  const std::vector<TextsCase> cases = {
      {"[{name: Go, workflowTitle: T}]", {"steps must not be empty", "steps must contain at least one success step"}},
      {"[{name: A, workflowTitle: T, steps: [{type: SUCCESS}]}, {name: A, workflowTitle: T, steps: [{type: SUCCESS}]}, "
       "{name: B, workflowTitle: T, steps: [{type: SUCCESS}]}]",
       {"names must be unique"}},
      {"[{name: '', workflowTitle: T, steps: [{}, {type: WRITE}]}, {name: ' ', workflowTitle: T, steps: [{type: SUCCESS}]}]",
       {"name must not be empty", "steps must contain at least one success step"}},
      {"[]", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    const auto dto = dtoWith("configuredWorkflows: " + c.yaml);
    EXPECT_EQ(Dto::configuredWorkflows(*dto.configurations.configuredWorkflows),
              prefixed("ConfigurableWorkflowConfigurationDtoValidator violation \u2013 ", c.texts));
  }
}

// The identifier may be any parameter, here the button Go and the string Name. Sections must be
// present but may be empty, and a section without parameters still counts, which gives two in
// allSections.
TEST(ShowScreenConfigurations, ReadAnyParameterAsIdentifier) {
  const auto profile = profileWith(R"(
showScreenConfigurations:
  - identifier: Go
    subtitle: label_Title
    sections: [{parameters: [A, B]}, {parameters: []}]
  - {identifier: Name, sections: []}
)");
  const auto& screens = *profile.configurations().showScreenConfigurations;
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].identifier.name, "Go");
  EXPECT_EQ(screens[0].subtitle->en, "Title");
  EXPECT_FALSE(screens[1].subtitle);
  EXPECT_EQ(profile.allSections().size(), 2u);
  expectOutcomes({
      {"showScreenConfigurations: [{identifier: Gone, sections: []}]", "Display parameter with name \"Gone\" not found"},
      {"showScreenConfigurations: [{identifier: A}]", "TypeMismatchError"},
      {"showScreenConfigurations: {identifier: A, sections: []}", "TypeMismatchError"},
  });
}

TEST(MidActivationConfiguration, ReadsDefaultsVariantValuesAndTheOutputSet) {
  // The fractional numbers, the list as an activated value and the repeated A are deliberate: each
  // one exercises a conversion that is checked below.
  const auto profile = profileWith(R"(
midActivationConfiguration:
  timerDuration: 2.9
  midDeviceCheckParameter: Mode
  midDeviceCheckParameterIsMidDeviceValue: 1
  midLockedCheckParameter: Mode
  midLockedCheckParameterActivatedValue: [1, 2]
  activateDevice: A
  activateDeviceValue: -2.9
  commissioningTime: B
  beforeWriteOutputDeviceProperties: [A, B, A]
  configureSections: [{parameters: [A]}]
  reviewSections: [{parameters: [B]}]
)");
  const auto& mid = *profile.configurations().midActivationConfiguration;
  // Fractions are cut towards zero, so 2.9 becomes 2 and -2.9 becomes -2, where rounding down
  // would give -3.
  EXPECT_EQ(mid.timerDuration, 2);
  EXPECT_EQ(mid.activateDeviceValue, -2);
  // The compared values keep the type they have in the document, so one can be a number and the
  // other a list.
  EXPECT_EQ(*mid.midDeviceCheckParameterIsMidDeviceValue, PlainValue(1));
  EXPECT_TRUE(mid.midLockedCheckParameterActivatedValue->is_array());
  // The second A is dropped and the first keeps its place, so the result is a set in document
  // order.
  EXPECT_EQ(mid.beforeWriteOutputDeviceProperties, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(mid.activateDevice.name, "A");
  ASSERT_EQ(profile.allSections().size(), 2u);
  EXPECT_EQ(profile.allSections()[1].parameters[0].name, "B");  // configure, then review sections

  // Names just the required fields. The timer then falls back to 30000, and the optional activated
  // value stays empty instead of getting a default.
  const auto defaults = profileWith("midActivationConfiguration: {midDeviceCheckParameter: Mode, midLockedCheckParameter: Mode, "
                                    "activateDevice: A, activateDeviceValue: 1, commissioningTime: B}");
  EXPECT_EQ(defaults.configurations().midActivationConfiguration->timerDuration, 30000);
  EXPECT_FALSE(defaults.configurations().midActivationConfiguration->midLockedCheckParameterActivatedValue);

  // The rows leave out a required number, put a number into a list of names, and name an unknown
  // parameter. Only the last gets as far as the lookup and so has a message of its own.
  expectOutcomes({
      {"midActivationConfiguration: {midDeviceCheckParameter: Mode, midLockedCheckParameter: Mode, activateDevice: A, "
       "commissioningTime: B}",
       "TypeMismatchError"},
      {"midActivationConfiguration: {midDeviceCheckParameter: Mode, midLockedCheckParameter: Mode, activateDevice: A, "
       "activateDeviceValue: 1, commissioningTime: B, beforeWriteOutputDeviceProperties: [A, 1]}",
       "TypeMismatchError"},
      {"midActivationConfiguration: {midDeviceCheckParameter: Mode, midLockedCheckParameter: Mode, activateDevice: Gone, "
       "activateDeviceValue: 1, commissioningTime: B}",
       "Display parameter with name \"Gone\" not found"},
  });
}

// The first template has no language and must read as English. The parameter mapping is a list of
// pairs, not a sorted map, so index 1 is "owner" because it is written second.
TEST(MidReportConfiguration, ReadsTemplatesLanguagesAndMappings) {
  const auto profile = profileWith(R"(
midReportConfiguration:
  templateTitle: label_Title
  contentDefinitions:
    - id: standard
      informationSections: [{parameters: [Name]}]
      additionalInformationSections: [{parameters: [A]}, {parameters: [B]}]
      parameterMapping: {meterValue: A, owner: Name}
  templates:
    - {name: label_B, id: t1, contentDefinitionId: standard}
    - {name: label_B, id: t2, language: de, contentDefinitionId: standard}
)");
  const auto& report = *profile.configurations().midReportConfiguration;
  EXPECT_EQ(report.templateTitle.en, "Title");
  EXPECT_EQ(report.templates[0].language, MidReportLanguage::en);
  EXPECT_EQ(report.templates[1].language, MidReportLanguage::de);
  ASSERT_EQ(report.contentDefinitions[0].parameterMapping.size(), 2u);
  EXPECT_EQ(report.contentDefinitions[0].parameterMapping[1].first, "owner");
  EXPECT_EQ(report.contentDefinitions[0].parameterMapping[1].second.name, "Name");
  EXPECT_EQ(profile.allSections().size(), 2u);  // the additional information sections only

  // A template without a name is read as having an empty one, so it fails at the string lookup
  // with an empty name in the message, not as a type mismatch. A mapping value must be text, so
  // the number 1 is refused before any lookup.
  expectOutcomes({
      {"midReportConfiguration: {templateTitle: label_Title, templates: [{name: label_B, language: ru}]}",
       "`ru` is not one of the supported values: en, de, it, fr, es"},
      {"midReportConfiguration: {templates: []}", "TypeMismatchError"},
      {"midReportConfiguration: {templateTitle: label_Title, contentDefinitions: [{parameterMapping: {x: 1}}]}",
       "TypeMismatchError"},
      {"midReportConfiguration: {templateTitle: label_Title, templates: [{id: t}]}", "Translated string with name \"\" not found"},
      {"midReportConfiguration: {templateTitle: label_Title, contentDefinitions: [{parameterMapping: {x: Gone}}]}",
       "Display parameter with name \"Gone\" not found"},
  });
}

// The texts follow a fixed order: first each content definition in turn, then the uniqueness of
// their ids, then the templates. In the second row the ids are not unique because two definitions
// have none, and two missing ids count as equal. Two templates with the same name and id are not
// reported.
TEST(MidReportConfiguration, RecordChecksGiveTheirTextsInOrder) {
  const std::vector<TextsCase> cases = {
      {"{templateTitle: ''}", {"templateTitle must not be empty", "contentDefinitions must not be empty", "templates must not be empty"}},
      {"{templateTitle: t, contentDefinitions: [{id: a, informationSections: [], additionalInformationSections: [{parameters: []}]}, "
       "{informationSections: [{parameters: [A]}, {parameters: []}], additionalInformationSections: [{parameters: [A]}], "
       "parameterMapping: {x: A}}, {}], templates: [{name: n, id: i}, {name: n, id: i, contentDefinitionId: a}]}",
       {"contentDefinition.informationSections must not be empty", "additionalInformationSection.parameters must not be empty",
        "contentDefinition.parameterMapping must not be empty", "contentDefinition.id must not be empty",
        "informationSection.parameters must not be empty", "contentDefinition.id must not be empty",
        "contentDefinition.informationSections must not be empty", "contentDefinition.additionalInformationSections must not be empty",
        "contentDefinition.parameterMapping must not be empty", "contentDefinition.id must be unique",
        "template.contentDefinitionId must not be empty"}},
      {"{templateTitle: t, contentDefinitions: [{id: a, informationSections: [{parameters: [A]}], "
       "additionalInformationSections: [{parameters: [A]}], parameterMapping: {x: A}}], templates: [{id: i, contentDefinitionId: b}]}",
       {"template.name must not be empty", "template.contentDefinitionId must be one of contentDefinitions.id"}},
  };
  // The validator is called directly on the record, so one run collects all texts instead of
  // stopping at the first problem.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    const auto dto = dtoWith("midReportConfiguration: " + c.yaml);
    EXPECT_EQ(Dto::midReport(*dto.configurations.midReportConfiguration),
              prefixed("MidReportConfigurationDtoValidator violation \u2013 ", c.texts));
  }
}

// Two workflows and a selection that reaches the second through a nested selection. Override
// values are quoted because they have to be text, and their number matches the steps once 1.9 is
// cut to 1.
const char* kTrivex = R"(
trivexCommissioningConfiguration:
  workflows:
    - id: single
      subtitle: label_Title
      warning: {en: Check the damper}
      steps: 1.9
      configurationSections: [{title: label_Title, parameters: [A, Mode]}]
      overrides: [{A: '12', Mode: abc}]
    - id: pair
      compatibleProfiles: [{dhv: 1, ddv: 1}, {dhv: 4, ddv: 0x3E0029}]
      steps: 2
      configurationSections: [{parameters: [B]}]
      overrides: [{A: ' -3 '}, {}]
  applicationSelection:
    - sectionTitle: label_Title
      message: label_B
      applications:
        - {name: label_B, workflowId: single}
        - name: label_Title
          nextSelection:
            - sectionTitle: label_B
              applications: [{name: label_B, workflowId: pair, nextSelection: []}]
)";

// The ddv may be written in decimal or hexadecimal. The profile name shows it as six upper-case
// hexadecimal digits and the dhv as two digits, both padded with zeros: 1 and 1 give "01_000001".
TEST(TrivexCommissioningConfiguration, ReadsNestedSelectionsAndVersions) {
  const auto profile = profileWith(kTrivex);
  const auto& trivex = *profile.configurations().trivexCommissioningConfiguration;
  ASSERT_EQ(trivex.workflows.size(), 2u);
  EXPECT_EQ(trivex.workflows[0].steps, 1);
  EXPECT_EQ(trivex.workflows[0].warning->en, "Check the damper");
  // Without compatibleProfiles the optional stays empty, which differs from an empty list. The
  // override "abc" is also read without complaint here, as only the record checks look at its
  // content.
  EXPECT_FALSE(trivex.workflows[0].compatibleProfiles);
  EXPECT_EQ(trivex.workflows[0].overrides[0][1], (std::pair<std::string, std::string>{"Mode", "abc"}));
  ASSERT_EQ(trivex.workflows[1].compatibleProfiles->size(), 2u);
  EXPECT_EQ((*trivex.workflows[1].compatibleProfiles)[0].profileName(), "PROFILE_DDV_01_000001");
  EXPECT_EQ((*trivex.workflows[1].compatibleProfiles)[1].profileName(), "PROFILE_DDV_04_3E0029");
  EXPECT_EQ(((*trivex.workflows[1].compatibleProfiles)[1]), (TrivexDhvDdv{4, 0x3E0029}));
  // The second application has no workflow of its own but leads to a further selection, and that
  // one names the workflow "pair".
  const auto& next = *trivex.applicationSelection[0].applications[1].nextSelection;
  EXPECT_EQ(next[0].applications[0].workflowId, "pair");
  EXPECT_EQ(trivex.applicationSelection[0].message->en, "B text");
  // One section comes from each workflow. The application selections have titles but add no
  // sections.
  EXPECT_EQ(profile.allSections().size(), 2u);

  // Blanks around the number and a single sign are accepted. Hexadecimal, fractions, trailing
  // letters, two signs and values beyond 64 bits are refused as a whole, not read up to the first
  // bad character.
  EXPECT_EQ(overrideInteger("12"), 12);
  EXPECT_EQ(overrideInteger(" -3 "), -3);
  EXPECT_EQ(overrideInteger("+7"), 7);
  for (const char* refused : {"abc", "", "1.5", "0x10", "+-1", "12a", "99999999999999999999"}) EXPECT_FALSE(overrideInteger(refused)) << refused;

  // The unquoted 12 is a number in YAML and so a type mismatch, although the text '12' would be
  // fine.
  expectOutcomes({
      {"trivexCommissioningConfiguration: {workflows: [{id: w, steps: 1, configurationSections: [], overrides: [{A: 12}]}], "
       "applicationSelection: []}",
       "TypeMismatchError"},
      {"trivexCommissioningConfiguration: {workflows: [], applicationSelection: [{sectionTitle: label_Missing, applications: []}]}",
       "Translated string with name \"label_Missing\" not found"},
      {"trivexCommissioningConfiguration: {workflows: []}", "TypeMismatchError"},
  });
}

// In the second row, w has two steps but one override, and v breaks three rules: 3 is no allowed
// step count, it has no sections, and its zero overrides do not match its steps. In the third row,
// B passes with '2'. The first application has neither a workflow nor a next selection, the second
// has both, and the application nested below it adds no text.
TEST(TrivexCommissioningConfiguration, RecordChecksRefuseOverridesThatAreNoIntegers) {
  const std::vector<TextsCase> cases = {
      {"{workflows: [], applicationSelection: []}", {"workflowList must not be empty", "applicationList must not be empty"}},
      {"{workflows: [{id: w, steps: 2, configurationSections: [{parameters: [A]}], overrides: [{A: '1'}]}, "
       "{id: v, steps: 3, configurationSections: [], overrides: []}], applicationSelection: [{sectionTitle: t, applications: []}]}",
       {"workflow.overrides must have the same length as the value of steps", "workflow.steps must be either 1 or 2",
        "workflow.configurationSections must not be empty", "workflow.overrides must have the same length as the value of steps",
        "applicationSelection.applications must not be empty"}},
      {"{workflows: [{id: w, steps: 1, configurationSections: [{parameters: [A]}], overrides: [{A: abc, B: '2', Mode: '0.5'}]}], "
       "applicationSelection: [{sectionTitle: t, applications: [{name: n}, {name: n, workflowId: w, nextSelection: "
       "[{sectionTitle: t, applications: [{name: n}]}]}]}]}",
       {"workflow.overrides value of A must be an integer (abc)", "workflow.overrides value of Mode must be an integer (0.5)",
        "application.workflowId and application.nextSelection must not be null at the same time",
        "application.workflowId and application.nextSelection can not be both set at the same time"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    const auto dto = dtoWith("trivexCommissioningConfiguration: " + c.yaml);
    EXPECT_EQ(Dto::trivexCommissioning(*dto.configurations.trivexCommissioningConfiguration),
              prefixed("TrivexCommissioningConfigurationDtoValidator violation \u2013 ", c.texts));
  }
}

// Mappings and value maps keep the order of the document and the case of their keys, so "CLOSED"
// is found at index 1 as written. Texts such as "return true;" are stored unchanged and are not
// run while reading.
TEST(PreCommissioningConfiguration, ReadsMappingsInDocumentOrder) {
  const auto profile = profileWith(R"(
preCommissioningConfiguration:
  productionFileMappings:
    Setpoint: {parameter: A, minValue: return 0;, maxValue: return Limit;}
    Limit: {parameter: B}
    Mode: {parameter: Mode, valueMap: {open: label_A, CLOSED: label_B}}
  productionFileGroups: [[Setpoint, Limit]]
  sectionsLeft: [{title: label_Title, parameters: [A]}]
  sectionsRight: [{title: label_Title, parameters: [Mode]}]
  shouldWriteRs485CommunicationParameters: return true;
)");
  const auto& pre = *profile.configurations().preCommissioningConfiguration;
  ASSERT_EQ(pre.productionFileMappings.size(), 3u);
  EXPECT_EQ(pre.productionFileMappings[0].first, "Setpoint");
  EXPECT_EQ(pre.productionFileMappings[2].second.valueMap->at(1).first, "CLOSED");
  EXPECT_EQ(pre.productionFileMappings[2].second.valueMap->at(1).second.en, "B text");
  EXPECT_EQ(pre.productionFileGroups->at(0).size(), 2u);
  EXPECT_EQ(pre.shouldWriteRs485CommunicationParameters, "return true;");
  EXPECT_EQ(profile.allSections().size(), 2u);
  // The mappings and both section lists are required, even if the lists are empty. A group must
  // itself be a list, so the bare X inside productionFileGroups is a type mismatch.
  expectOutcomes({
      {"preCommissioningConfiguration: {sectionsLeft: [], sectionsRight: []}", "TypeMismatchError"},
      {"preCommissioningConfiguration: {productionFileMappings: {X: {parameter: A}}, sectionsLeft: []}", "TypeMismatchError"},
      {"preCommissioningConfiguration: {productionFileMappings: {X: {parameter: Mode, valueMap: {a: label_None}}}, "
       "sectionsLeft: [], sectionsRight: []}",
       "Translated string with name \"label_None\" not found"},
      {"preCommissioningConfiguration: {productionFileMappings: {X: {parameter: Gone}}, sectionsLeft: [], sectionsRight: []}",
       "Display parameter with name \"Gone\" not found"},
      {"preCommissioningConfiguration: {productionFileMappings: {X: {parameter: A}}, productionFileGroups: [X], "
       "sectionsLeft: [], sectionsRight: []}",
       "TypeMismatchError"},
  });
}

TEST(ActiveVavCalibrationConfiguration, ReadsParametersAndTheBooleanText) {
  // The closing brace is left out on purpose, so that each use can append another key. Every use
  // must add the brace itself.
  const std::string base =
      "activeVavCalibrationConfiguration: {deltaPressureAtVolumeNominalParameter: A, volumeNominalParameter: A, "
      "volumeReferenceParameter: A, minimalAirVolumeParameter: A, measurementsNumberParameter: A, "
      "measurementsFrequencyParameter: A, actualFlowParameter: A, actualPressureParameter: B, stopMotorParameter: Mode, "
      "stopMotorParameterValue: 1.7, sections: [{parameters: [A]}]";
  const auto profile = profileWith(base + "}");
  const auto& vav = *profile.configurations().activeVavCalibrationConfiguration;
  // 1.7 is cut to 1, like the other whole numbers in these configurations.
  EXPECT_EQ(vav.stopMotorParameterValue, 1);
  EXPECT_FALSE(vav.calibrationWithCharacteristics);
  EXPECT_EQ(vav.actualPressureParameter.name, "B");
  EXPECT_EQ(vav.stopMotorParameter.name, "Mode");
  EXPECT_EQ(profile.allSections().size(), 1u);
  // The words yes, on, no and off count as booleans, and so does the quoted text 'true'. The flag
  // is false when it is missing, so the rows with a true value prove that the text is read at all.
  for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{{"yes", true}, {"on", true}, {"'true'", true},
                                                                                {"no", false}, {"off", false}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(profileWith(base + ", calibrationWithCharacteristics: " + text + "}")
                  .configurations()
                  .activeVavCalibrationConfiguration->calibrationWithCharacteristics,
              expected);
  }
  // An unknown word has its own message that quotes the text, unlike the missing fields in the
  // second row.
  expectOutcomes({
      {base + ", calibrationWithCharacteristics: maybe}", "Couldn't parse boolean from 'maybe'"},
      {"activeVavCalibrationConfiguration: {sections: []}", "TypeMismatchError"},
  });
}

TEST(CalibrationConfiguration, IsReadIntoTheRecordOnly) {
  // Left open like the base text above, so the caller adds the closing brace. Sections are missing
  // on purpose and must read as an empty list.
  const std::string complete =
      "calibrationConfiguration: {updateIntervalMs: 500.9, sampleNumber: 3, forceControlSetValue: '1', forceControlResetValue: '0', "
      "parameterForceControl: A, parameterWithCheckedLowerLimit: A, parameterWritten: B, parameterSampled: B";
  const auto dto = dtoWith(complete + "}");
  ASSERT_TRUE(dto.configurations.calibrationConfiguration);
  EXPECT_EQ(dto.configurations.calibrationConfiguration->updateIntervalMs, 500);
  EXPECT_TRUE(dto.configurations.calibrationConfiguration->sections.empty());
  // The finished profile equals one without this configuration, which shows that the values stop
  // at the record and do not reach the UiProfile.
  EXPECT_EQ(profileWith(complete + "}").configurations(), profileWith("").configurations());
  // The fields are still required, so an incomplete configuration fails the whole reading although
  // its values are not passed on.
  expectOutcomes({{"calibrationConfiguration: {updateIntervalMs: 500, sampleNumber: 3}", "TypeMismatchError"}});
}

// The document lists the configurations in the reverse of the expected order, so a result that
// merely followed the document would fail. Each title holds the expected position of its section,
// with a and b where one configuration has two lists. The title "skipped" marks the information
// sections of the report, which must not appear.
TEST(AllSections, FollowTheFixedOrderOfConfigurations) {
  const auto profile = profileWith(R"(
activeVavCalibrationConfiguration: {deltaPressureAtVolumeNominalParameter: A, volumeNominalParameter: A,
  volumeReferenceParameter: A, minimalAirVolumeParameter: A, measurementsNumberParameter: A,
  measurementsFrequencyParameter: A, actualFlowParameter: A, actualPressureParameter: A, stopMotorParameter: Mode,
  stopMotorParameterValue: 0, sections: [{title: {en: '10'}, parameters: [A]}]}
preCommissioningConfiguration: {productionFileMappings: {X: {parameter: A}},
  sectionsLeft: [{title: {en: '9a'}, parameters: [A]}], sectionsRight: [{title: {en: '9b'}, parameters: [A]}]}
showScreenConfigurations: [{identifier: Go, sections: [{title: {en: '8'}, parameters: [A]}]}]
trivexCommissioningConfiguration: {workflows: [{id: w, steps: 1, configurationSections: [{title: {en: '7'}, parameters: [A]}],
  overrides: []}], applicationSelection: []}
midReportConfiguration: {templateTitle: label_Title, contentDefinitions: [{informationSections: [{title: {en: skipped}, parameters: [A]}],
  additionalInformationSections: [{title: {en: '6'}, parameters: [A]}]}]}
midActivationConfiguration: {midDeviceCheckParameter: Mode, midLockedCheckParameter: Mode, activateDevice: A,
  activateDeviceValue: 1, commissioningTime: B, configureSections: [{title: {en: '5a'}, parameters: [A]}],
  reviewSections: [{title: {en: '5b'}, parameters: [A]}]}
deviceFeaturesWidgetConfiguration: {sections: [{title: {en: '4'}, parameters: [Go]}]}
configuredWorkflows: [{name: Go, workflowTitle: T, steps: [{sections: [{title: {en: '3'}, parameters: [A]}]}]}]
deviceHealthWidgetConfiguration: {section: {title: {en: '2'}, parameters: [A]}}
)");
  std::vector<std::string> titles;
  // A section without a title is shown as "-", so an unexpected one appears in the comparison
  // instead of being read through an empty title.
  for (const auto& section : profile.allSections()) titles.push_back(section.title ? section.title->en : "-");
  EXPECT_EQ(titles, (std::vector<std::string>{"2", "3", "4", "5a", "5b", "6", "7", "8", "9a", "9b", "10"}));
}

}  // namespace
}  // namespace halvex
