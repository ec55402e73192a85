/*
 * Checks how BuildProfileUiModelUseCase turns the optional guided-workflow blocks of a UI profile
 * into models, and when it leaves out a section, a parameter or a whole workflow. A test appends
 * one YAML block to the shared base profile; the fixture's build() parses it, gives the device its
 * values and runs the use case with a JavaScript executor for the visibility rules. The blocks
 * differ in what they do with a parameter that is hidden or has no value, so the expectations of
 * one test do not carry over to another. checkValue is read during build(), so it has to be set
 * before the call.
 */
#include <gtest/gtest.h>

#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "../../../domain/profiles/ui_profile/ui_profile_test_support.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::busProperty;

// "Empty" has no value on the device; "Hidden" is never shown.
const char* kBase = R"(
deviceDescription: Guided workflows
demoModeFamily: Air
demoModeDefault: false
strings:
  - {name: label_Off, en: "Off"}
  - {name: label_On, en: "On"}
  - {name: label_Stop, en: Stop}
  - {name: label_Title, en: Title}
parameters:
  - {name: Flow}
  - {name: Max, editable: true}
  - {name: Empty}
  - {name: Hidden, inputDeviceProperties: [Max], isVisible: return false;}
  - {name: Mode, displayType: Enum, editable: true, enumValues: {0: label_Off, 1: label_On, 2: label_Stop}}
  - {name: Check}
  - {name: Locked}
  - {name: Open, displayType: Button, buttonAction: SHOW_SCREEN}
  - {name: Note, displayType: Warning}
deviceDataWidgetConfiguration: {kpiDatapoints: [], getDeviceImage: return 'x';, deviceDataSections: []}
)";

class GuidedWorkflowUiModelsTest : public ::testing::Test {
protected:
  // The configuration text is joined straight onto kBase, which ends with a newline, so its keys
  // must start in the first column to become top-level profile keys. The power state goes in
  // twice, through the metadata and through the input, and both come from the same argument so
  // that they cannot disagree.
  ProfileUiModel build(const std::string& configuration, bool powered = true) {
    const auto device = test::deviceProfileOf(properties);
    const auto profile = test::uiProfileOf(std::string(kBase) + configuration, *device);
    PropertyToValueMap values;
    // Leaving Empty out of the map, rather than storing a zero, is what makes it a parameter
    // without a value. The others hold 1, and Check holds whatever the test put into checkValue.
    for (const auto& p : properties)
      if (p.name != "Empty") values.set(p, NumberPropertyValue{p.name == "Check" ? checkValue : 1});
    auto metadata = std::make_shared<DeviceMetadata>("T", SerialNumber::unknown(), powered, DeviceProfileOrigin::assets);
    BuildProfileUiModelUseCase::Input input{executor, DeviceConfiguration(metadata, device, PhysicalChannel::r4, values),
                                            profile, powered, units::UnitSettings{}};
    return BuildProfileUiModelUseCase(input, rounder).execute();
  }
  static std::vector<std::string> namesOf(const SectionUiModel& section) {
    std::vector<std::string> names;
    for (const auto& p : section.parameters) names.push_back(p.displayParameter.name);
    return names;
  }

  double checkValue = 1;
  // Hidden, Open and Note have no property here. Hidden names Max as the input of its rule, and
  // the button and the warning are shown without a device value.
  std::vector<DeviceProperty> properties = {busProperty("Flow"),  busProperty("Max"),   busProperty("Empty"),
                                            busProperty("Mode"),  busProperty("Check"), busProperty("Locked")};
  std::shared_ptr<IJavaScriptExecutor> executor =
      std::make_shared<JavaScriptExecutor>(JavaScriptLimits{}, std::make_shared<test::RecordingLogger>());
  std::shared_ptr<units::LocalizedNumberRounder> rounder = std::make_shared<units::LocalizedNumberRounder>(
      [] { return std::string("en-US"); }, std::make_shared<test::RecordingLogger>());
};

TEST_F(GuidedWorkflowUiModelsTest, AProfileWithoutConfigurationsHasNoModels) {
  const auto model = build("");
  EXPECT_FALSE(model.configuredWorkflowUiModels);
  EXPECT_FALSE(model.showScreenConfigurationUiModels);
  EXPECT_FALSE(model.midActivationUiModel);
  EXPECT_FALSE(model.midReportUiModel);
  EXPECT_FALSE(model.trivexCommissioningUiModel);
  EXPECT_FALSE(model.activeVavCalibrationUiModel);
  EXPECT_FALSE(model.preCommissioningUiModel);
}

// Sections are filtered but steps are not, so a step whose sections have all gone still holds its
// place in the sequence. A section rule has to return a real boolean: the third section returns 1
// and is dropped like the one that returns false.
TEST_F(GuidedWorkflowUiModelsTest, ConfiguredWorkflowsKeepEveryStepAndOnlyShownSections) {
  const auto model = build(R"(
configuredWorkflows:
  - name: Commission
    workflowTitle: Commissioning
    isExpectingCloudConnectivity: true
    steps:
      - sections:
          - {title: label_Title, parameters: [Flow, Empty, Hidden, Open]}
          - {parameters: [Flow], isVisible: return false;}
          - {parameters: [Flow], isVisible: return 1;}
      - {type: WRITE, sections: [{parameters: [Empty]}]}
      - {type: SUCCESS}
)");
  ASSERT_TRUE(model.configuredWorkflowUiModels);
  const auto& workflow = model.configuredWorkflowUiModels->at(0);
  EXPECT_EQ(workflow.name, "Commission");
  EXPECT_TRUE(workflow.isExpectingCloudConnectivity);
  EXPECT_FALSE(workflow.isExpectingPoweredDevice);
  ASSERT_EQ(workflow.steps.size(), 3u);
  ASSERT_EQ(workflow.steps[0].sections.size(), 1u);
  EXPECT_EQ(namesOf(workflow.steps[0].sections[0]), (std::vector<std::string>{"Flow", "Open"}));
  EXPECT_TRUE(workflow.steps[1].sections.empty());  // its only parameter has no value
  EXPECT_EQ(workflow.steps[1].type, ConfigurableWorkflowStepType::write);
  EXPECT_TRUE(workflow.steps[2].sections.empty());
}

// The identifier decides about the whole screen. Hidden removes its screen although Flow in it
// could be shown, whereas the identifier Empty is visible and only lacks a value, so its screen
// stays even with no section left.
TEST_F(GuidedWorkflowUiModelsTest, ShowScreensNeedAVisibleIdentifier) {
  const auto model = build(R"(
showScreenConfigurations:
  - {identifier: Hidden, sections: [{parameters: [Flow]}]}
  - {identifier: Open, subtitle: label_Title, sections: [{parameters: [Empty]}, {parameters: [Flow, Note]}]}
  - {identifier: Empty, sections: [{parameters: [Max], isVisible: return false;}]}
)");
  ASSERT_TRUE(model.showScreenConfigurationUiModels);
  const auto& screens = *model.showScreenConfigurationUiModels;
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].identifier.displayParameter.name, "Open");  // a button: no value needed
  EXPECT_EQ(screens[0].subtitle->en, "Title");
  ASSERT_EQ(screens[0].sections.size(), 1u);
  EXPECT_EQ(namesOf(screens[0].sections[0]), (std::vector<std::string>{"Flow", "Note"}));
  EXPECT_EQ(screens[1].identifier.displayParameter.name, "Empty");
  EXPECT_TRUE(screens[1].sections.empty());
  // An empty list in the profile still gives a present, empty list, unlike a missing key.
  EXPECT_TRUE(build("showScreenConfigurations: []").showScreenConfigurationUiModels->empty());
}

// The MID check only needs a shown value; what it holds is not compared with the configured value.
TEST_F(GuidedWorkflowUiModelsTest, MidActivationIsOfferedWhateverTheCheckValueHolds) {
  // The extra entry must come last because the closing brace follows it. The two section lists are
  // filtered differently: the configure sections keep Empty but obey a section rule, while the
  // review sections drop Empty for want of a value.
  const auto mid = [](const std::string& more) {
    return "midActivationConfiguration: {midDeviceCheckParameter: Check, midLockedCheckParameter: Locked, activateDevice: Max, "
           "activateDeviceValue: 3, commissioningTime: Empty, configureSections: [{parameters: [Empty]}, {parameters: [Max], "
           "isVisible: return false;}], reviewSections: [{parameters: [Empty]}, {parameters: [Flow]}], " +
           more + "}";
  };
  struct Case {
    double deviceValue;
    std::string configured;
  };
  // The pairs cover an equal number, the same digit as quoted text, a different number, text that
  // is no number, and null. The expectations are the same for each.
  const std::vector<Case> cases = {{1, "1"}, {1, "'1'"}, {2, "1"}, {0, "'abc'"}, {0, "null"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured + " against " + std::to_string(c.deviceValue));
    checkValue = c.deviceValue;
    const auto model = build(mid("midDeviceCheckParameterIsMidDeviceValue: " + c.configured));
    ASSERT_TRUE(model.midActivationUiModel.has_value());
    const auto& activation = *model.midActivationUiModel;
    EXPECT_EQ(activation.activateDevice.displayParameter.name, "Max");
    EXPECT_EQ(activation.activateDeviceValue, 3);
    EXPECT_EQ(activation.commissioningTime.displayParameter.name, "Empty");  // without a value
    ASSERT_EQ(activation.configureSections.size(), 1u);
    EXPECT_EQ(namesOf(activation.configureSections[0]), std::vector<std::string>{"Empty"});
    ASSERT_EQ(activation.reviewSections.size(), 1u);
    EXPECT_EQ(namesOf(activation.reviewSections[0]), std::vector<std::string>{"Flow"});
  }
  checkValue = 1;
  EXPECT_FALSE(build("midActivationConfiguration: {midDeviceCheckParameter: Check, midLockedCheckParameter: Empty, "
                     "activateDevice: Max, activateDeviceValue: 3, commissioningTime: Empty, "
                     "midDeviceCheckParameterIsMidDeviceValue: 1}")
                   .midActivationUiModel);  // the locked check has no value
}

// Two filters apply in one definition. Sections drop a hidden parameter but keep one without a
// value, while the mapping needs a parameter that is visible and has a value, so of its four
// entries only flow and mode remain.
TEST_F(GuidedWorkflowUiModelsTest, MidReportKeepsMappingsWithShownValues) {
  const auto model = build(R"(
midReportConfiguration:
  templateTitle: label_Title
  contentDefinitions:
    - id: standard
      informationSections: [{parameters: [Empty]}, {parameters: [Hidden]}]
      additionalInformationSections: [{parameters: [Flow], isVisible: return false;}]
      parameterMapping: {flow: Flow, hidden: Hidden, empty: Empty, mode: Mode}
  templates: [{name: label_Title, id: t1, language: fr, contentDefinitionId: standard}]
)");
  ASSERT_TRUE(model.midReportUiModel);
  const auto& definition = model.midReportUiModel->contentDefinitions.at(0);
  ASSERT_EQ(definition.informationSections.size(), 1u);  // hidden parameters never show
  EXPECT_EQ(namesOf(definition.informationSections[0]), std::vector<std::string>{"Empty"});
  EXPECT_EQ(definition.additionalInformationSections.size(), 1u);  // visibility rules are not asked here
  ASSERT_EQ(definition.parameterMapping.size(), 2u);
  EXPECT_EQ(definition.parameterMapping[0].first, "flow");
  EXPECT_EQ(definition.parameterMapping[1].first, "mode");
  EXPECT_EQ(model.midReportUiModel->templates.at(0).language, MidReportLanguage::fr);

  const auto empty = build("midReportConfiguration: {templateTitle: label_Title}");
  ASSERT_TRUE(empty.midReportUiModel);
  EXPECT_TRUE(empty.midReportUiModel->contentDefinitions.empty() && empty.midReportUiModel->templates.empty());
}

// Overrides are texts in the profile and must become whole numbers for known properties. One entry
// that fails takes its whole workflow out: abc is no number, 1.5 is no whole number and Gone is no
// property of the device.
TEST_F(GuidedWorkflowUiModelsTest, TrivexOverridesBecomeNumbersOrTheWorkflowIsLeftOut) {
  const auto model = build(R"(
trivexCommissioningConfiguration:
  workflows:
    - {id: good, steps: 2, warning: label_Title, configurationSections: [{parameters: [Empty, Flow]}, {parameters: [Hidden]}],
       overrides: [{Mode: '12', Max: ' -1'}, {Mode: '0'}]}
    - {id: text, steps: 1, configurationSections: [{parameters: [Flow]}], overrides: [{Mode: abc}]}
    - {id: decimal, steps: 1, configurationSections: [{parameters: [Flow]}], overrides: [{Mode: '1.5'}]}
    - {id: unknown, steps: 1, configurationSections: [{parameters: [Flow]}], overrides: [{Gone: '1'}]}
  applicationSelection:
    - sectionTitle: label_Title
      applications:
        - {name: label_On, workflowId: good}
        - {name: label_Off, nextSelection: [{sectionTitle: label_Stop, applications: [{name: label_Stop, workflowId: text}]}]}
)");
  ASSERT_TRUE(model.trivexCommissioningUiModel);
  const auto& trivex = *model.trivexCommissioningUiModel;
  ASSERT_EQ(trivex.workflows.size(), 1u);
  const auto& good = trivex.workflows[0];
  EXPECT_EQ(good.id, "good");
  EXPECT_EQ(good.warning->en, "Title");
  ASSERT_EQ(good.overrides.size(), 2u);
  // 12 is not one of Mode's options 0 to 2 and is still taken, so the options are not consulted
  // here.
  EXPECT_EQ(good.overrides[0].get(busProperty("Mode")), DevicePropertyValue(NumberPropertyValue{12.0}));
  // The text ' -1' shows that a leading space and a minus sign are accepted.
  EXPECT_EQ(good.overrides[0].get(busProperty("Max")), DevicePropertyValue(NumberPropertyValue{-1.0}));
  // Sorted by name, Max would come first, so this pins the order written in the profile.
  EXPECT_EQ(good.overrides[0].keys().at(0).name, "Mode");
  EXPECT_EQ(good.overrides[1].get(busProperty("Mode")), DevicePropertyValue(NumberPropertyValue{0.0}));
  ASSERT_EQ(good.configurationSections.size(), 1u);
  EXPECT_EQ(namesOf(good.configurationSections[0]), (std::vector<std::string>{"Empty", "Flow"}));
  const auto& next = *trivex.applicationSelection.at(0).applications.at(1).nextSelection;
  // The selection is not pruned along with the workflows: it still names text, so looking this id
  // up in workflows finds nothing.
  EXPECT_EQ(next.at(0).applications.at(0).workflowId, "text");
  EXPECT_FALSE(trivex.applicationSelection.at(0).applications.at(0).nextSelection);
}

// The parameters the calibration names are looked up without asking whether they are visible or
// have a value. The section list is still filtered: a section whose rule throws on an unknown name
// and a section with only Hidden both disappear, which leaves one of three.
TEST_F(GuidedWorkflowUiModelsTest, VavCalibrationFindsItsParametersEvenHiddenOrEmpty) {
  const auto vav = [](const std::string& more) {
    return "activeVavCalibrationConfiguration: {deltaPressureAtVolumeNominalParameter: Max, volumeNominalParameter: Flow, "
           "volumeReferenceParameter: Flow, minimalAirVolumeParameter: Empty, measurementsNumberParameter: Hidden, "
           "measurementsFrequencyParameter: Flow, actualFlowParameter: Flow, actualPressureParameter: Check, "
           "stopMotorParameter: Mode, calibrationWithCharacteristics: 'on', sections: [{parameters: [Flow]}, "
           "{parameters: [Flow], isVisible: return nope;}, {parameters: [Hidden]}], " +
           more + "}";
  };
  const auto model = build(vav("stopMotorParameterValue: 2"), false);
  ASSERT_TRUE(model.activeVavCalibrationUiModel);  // also for a device without power
  const auto& calibration = *model.activeVavCalibrationUiModel;
  EXPECT_EQ(calibration.minimalAirVolumeParameter.displayParameter.name, "Empty");
  EXPECT_EQ(calibration.measurementsNumberParameter.displayParameter.name, "Hidden");
  EXPECT_EQ(calibration.stopMotorParameter.options.at(calibration.stopMotorParameterValue).en, "Stop");
  EXPECT_TRUE(calibration.calibrationWithCharacteristics);
  EXPECT_EQ(calibration.sections.size(), 1u);
  // A stop position the options do not have is never written; nor is an options list missing.
  EXPECT_FALSE(build(vav("stopMotorParameterValue: 3")).activeVavCalibrationUiModel);
  EXPECT_FALSE(build(vav("stopMotorParameterValue: -1")).activeVavCalibrationUiModel);
  auto wrongKind = vav("stopMotorParameterValue: 0");
  // 24 is the length of the searched text, so only the parameter name changes. The value 0 would
  // be an option of Mode, but Flow has no options to hold it, so the model is absent. If the text
  // in the lambda were changed, find() would return npos and replace() would throw.
  wrongKind.replace(wrongKind.find("stopMotorParameter: Mode"), 24, "stopMotorParameter: Flow");
  EXPECT_FALSE(build(wrongKind).activeVavCalibrationUiModel);
}

// Flow holds 1, so the rule Flow > 5 hides the first section on the right. On the left, Empty
// drops out of its section, and the section with only Hidden disappears altogether.
TEST_F(GuidedWorkflowUiModelsTest, PreCommissioningShowsTheVisibleSectionsOfEachSide) {
  const auto model = build(R"(
preCommissioningConfiguration:
  productionFileMappings: {Column: {parameter: Max}}
  sectionsLeft: [{title: label_Title, parameters: [Max, Empty]}, {title: label_Title, parameters: [Hidden]}]
  sectionsRight: [{title: label_Title, parameters: [Flow], isVisible: return Flow > 5;}, {title: label_On, parameters: [Mode]}]
)");
  ASSERT_TRUE(model.preCommissioningUiModel);
  ASSERT_EQ(model.preCommissioningUiModel->sectionsLeft.size(), 1u);
  EXPECT_EQ(namesOf(model.preCommissioningUiModel->sectionsLeft[0]), std::vector<std::string>{"Max"});
  ASSERT_EQ(model.preCommissioningUiModel->sectionsRight.size(), 1u);
  EXPECT_EQ(model.preCommissioningUiModel->sectionsRight[0].title->en, "On");
}

}  // namespace
}  // namespace halvex
