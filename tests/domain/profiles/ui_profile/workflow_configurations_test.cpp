/*
 * Exercises how the workflow sections of a UI profile are read from YAML, and the two layers of
 * checks on them. Each test appends a section to a shared parameter list. From there dtoWith stops
 * at the raw record, where names and labels are still plain text, while profileWith goes on to the
 * mapped profile, where names have become parameters and labels have become translated texts. The
 * Dto checks run on the first result and the Domain checks on the second. Both give a list of
 * texts that is compared whole, so wording, order and repeats count. Errors thrown while reading
 * are captured through failureOf instead.
 */
#include <gtest/gtest.h>

#include "domain/profiles/profile_exception.h"
#include "domain/profiles/validation/workflow_configuration_validators.h"
#include "ui_profile_test_support.h"

namespace halvex {
namespace {

using test::busProperty;
namespace Dto = WorkflowConfigurationDtoValidators;
namespace Domain = WorkflowConfigurationValidators;

// An en dash between spaces, not a hyphen. The expected texts of the Dto checks are built with it,
// and a plain " - " would not compare equal.
const std::string kDash = " \u2013 ";

// Builds a fresh device profile on each call, so a test cannot disturb another through it. Its
// property names match those the parameters in kParameters refer to.
DeviceProfilePtr deviceProfile() {
  auto local = busProperty("Local");
  // Local is defined in the profile but marked as not on the device. This separates "unknown name"
  // from "known but not on the device" in the checks below.
  local.propertyAccessMode = PropertyAccessMode::notOnDevice;
  return test::deviceProfileOf({busProperty("A"), busProperty("B"), busProperty("Nfc"), busProperty("Restart"),
                                busProperty("Poe"), busProperty("Model", PropertyType::string), local});
}

// The parameters differ in the traits the checks look at. A has a minValue and B has none; Nfc and
// Poe offer the options 0 and 1; Restart has a script instead of options; Both writes two outputs
// and overrides both; OffDevice reads only Local. Changing one of them shifts the expected texts
// of several tests. The text ends with a line break, so a configuration appended to it starts a
// new top-level key.
const std::string kParameters = R"(parameters:
  - {name: A, editable: true, minValue: 0}
  - {name: B, editable: true}
  - {name: Nfc, displayType: Enum, editable: true, enumValues: {0: label_A, 1: label_A}}
  - {name: Restart, editable: true, setDeviceValues: "Restart = 0xa ;"}
  - {name: Poe, displayType: Enum, editable: true, enumValues: {0: label_A, 1: label_A}}
  - {name: Both, inputDeviceProperties: [A, B], outputDeviceProperties: [A, B], editable: true,
     getDisplayValue: return A;, setDeviceValues: A = 1;, overriddenDeviceProperties: [A, B]}
  - {name: OffDevice, inputDeviceProperties: [Local]}
)";

// Runs the whole path from YAML to the mapped profile, so unknown parameter names and labels fail
// here. Records that break only a Dto rule can still get through, as the Restart case without a
// value in the NFC test shows.
UiProfile profileWith(const std::string& configuration) {
  return test::uiProfileOf(test::documentWith(kParameters + configuration), *deviceProfile());
}

// Stops before names and labels are resolved. That lets a record hold an unknown parameter such as
// Nope or an empty title, which the Dto checks then have to report.
UiProfileDto dtoWith(const std::string& configuration) {
  return UiProfileDto::fromJson(parseYamlMapping(test::documentWith(kParameters + configuration)));
}

// The mapped profile is thrown away; only the outcome of reading counts. Depending on the failure,
// the expected string is a message or the bare name of the error type.
std::string failureOf(const std::string& configuration) {
  return test::readingOutcome([&] { profileWith(configuration); });
}

// The values are picked to show conversions: the YAML word yes becomes true, and names such as B
// become references to parameters.
TEST(TrendConfiguration, ReadsAndMapsGroupsDatapointsAndTheControl) {
  const auto profile = profileWith(R"(
trendConfiguration:
  predefinedDatapointGroups:
    - title: label_A
      isVisible: return true;
      datapoints:
        - {dataPointId: A, axisMaxValue: B, interpolatedLine: yes}
  allHistoryDatapointIds:
    - {dataPointId: B, axisMinValue: A}
  liveTrendConfiguration:
    intervalSeconds: 2.9
    controlConfiguration: {parameterInitialValue: label_A, parameterId: Nfc, getParameterId: return 'Poe';}
)");
  const auto& trend = *profile.configurations().trendConfiguration;
  // Stops the test here on a wrong count, because the next lines index into the list.
  ASSERT_EQ(trend.predefinedDatapointGroups.size(), 1u);
  EXPECT_EQ(trend.predefinedDatapointGroups[0].title.en, "A text");
  EXPECT_EQ(trend.predefinedDatapointGroups[0].datapoints[0].axisMaxValue->name, "B");
  EXPECT_EQ(trend.predefinedDatapointGroups[0].datapoints[0].interpolatedLine, true);
  EXPECT_EQ(trend.allHistoryDatapointIds[0].axisMinValue->name, "A");
  // Fractions of a second are dropped, not rounded: 2.9 gives 2.
  EXPECT_EQ(trend.liveTrendConfiguration.intervalSeconds, std::chrono::seconds(2));
  EXPECT_EQ(trend.liveTrendConfiguration.controlConfiguration->parameter->name, "Nfc");
  EXPECT_TRUE(profile.allSections().empty());  // a trend shows no sections
  // Empty lists are accepted when mapping, although the Dto check complains about a trend without
  // groups. The interval of 0 is there for the lower limit.
  const auto zero = profileWith("trendConfiguration:\n  predefinedDatapointGroups: []\n  allHistoryDatapointIds: []\n"
                                "  liveTrendConfiguration: {intervalSeconds: 0}\n");
  // An interval of 0 is raised to one second.
  EXPECT_EQ(zero.configurations().trendConfiguration->liveTrendConfiguration.intervalSeconds, std::chrono::seconds(1));
}

// Texts about the predefined groups come first, then those about the history data points, then
// those about the control.
TEST(TrendConfiguration, RecordChecksGiveTheirTextsInOrder) {
  const std::string p = "TrendConfigurationDtoValidator violation" + kDash;
  struct Case {
    std::string yaml;
    std::vector<std::string> texts;
  };
  // A data point needs a lower limit from its own axisMinValue or from the minValue of its
  // parameter. A passes through its minValue of 0, so zero counts as present. B has neither and is
  // reported at each place it is used: the second case names it once for the group and once for
  // the history. An axisMaxValue does not help. Z has no parameter at all and gets the "No
  // matching" text alone.
  const std::vector<Case> cases = {
      {"predefinedDatapointGroups: []\n  allHistoryDatapointIds: [{dataPointId: B}]\n  liveTrendConfiguration: {intervalSeconds: 0}",
       {p + "Not a single datapoint group in: predefinedDatapointGroups",
        p + "No axisMinValue in datapoint or minValue in referenced B parameter found"}},
      {"predefinedDatapointGroups: [{title: Empty, datapoints: []}, {title: label_A, datapoints: [{dataPointId: A}, "
       "{dataPointId: B, axisMaxValue: A}]}]\n  allHistoryDatapointIds: [{dataPointId: A}, {dataPointId: B}, {dataPointId: Z}]\n"
       "  liveTrendConfiguration: {intervalSeconds: 1}",
       {p + "Not a single datapoint in predefined datapoint group: Empty",
        p + "No axisMinValue in datapoint or minValue in referenced B parameter found",
        p + "No axisMinValue in datapoint or minValue in referenced B parameter found",
        p + "No matching device parameter for datapoint: Z in UI Profile"}},
      {"predefinedDatapointGroups: [{title: label_A, datapoints: [{dataPointId: A}]}]\n  allHistoryDatapointIds: []\n"
       "  liveTrendConfiguration: {intervalSeconds: 1, controlConfiguration: {parameterInitialValue: ''}}",
       {p + "controlConfiguration is defined but does not contain one of both attributes: parameterId, getParameterId",
        p + "controlConfiguration.parameterInitialValue must not be empty"}},
      {"predefinedDatapointGroups: [{title: label_A, datapoints: [{dataPointId: A}]}]\n  allHistoryDatapointIds: []\n"
       "  liveTrendConfiguration: {intervalSeconds: 1, controlConfiguration: {parameterInitialValue: label_A, "
       "parameterId: Nope, getParameterId: x}}",
       {p + "controlConfiguration is defined and contains both attributes: parameterId, getParameterId but only allows for one",
        p + "controlConfiguration references the parameterId: Nope that does not exist in the UI Profile"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    const auto dto = dtoWith("trendConfiguration:\n  " + c.yaml + "\n");
    // The check takes the whole dto besides the trend, since it looks up the referenced parameters
    // in it.
    EXPECT_EQ(Dto::trend(dto, *dto.configurations.trendConfiguration), c.texts);
  }
  // The unknown name Z, which the Dto check merely lists, stops the mapping with an error.
  EXPECT_EQ(failureOf("trendConfiguration:\n  predefinedDatapointGroups: []\n  allHistoryDatapointIds: [{dataPointId: Z}]\n"
                      "  liveTrendConfiguration: {intervalSeconds: 1}\n"),
            "Display parameter with name \"Z\" not found");
  // Leaving out liveTrendConfiguration is an error of the record's shape, so reading ends before a
  // parameter is looked up.
  EXPECT_EQ(failureOf("trendConfiguration:\n  predefinedDatapointGroups: []\n  allHistoryDatapointIds: []\n"),
            "TypeMismatchError");
}

// Covers the mapped record first, then shared outputs on a changed copy, and last the raw record
// and its reading errors.
TEST(CopyPasteConfiguration, ReadsAndChecksGroupsExclusionsAndSharedOutputs) {
  const auto profile = profileWith(R"(
simpleCommissioningConfiguration:
  successMessageNameDeviceProperty: Model
  successMessageSerialNumberDeviceProperty: Local
  displayParameterGroups: [[A, B], [Nfc]]
  excludeDisplayParameters: [Both]
  devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget: [A, Missing]
)");
  const auto& c = *profile.configurations().copyPasteConfiguration;
  // Guards the indexing into the first group below.
  ASSERT_EQ(c.displayParameterGroups.size(), 2u);
  EXPECT_EQ(c.displayParameterGroups[0][1].name, "B");
  EXPECT_EQ(c.modelDevicePropertyName, "Model");
  // "Both" overrides its outputs: no shared-output text.
  EXPECT_EQ(Domain::copyPaste(c, profile.parameters(), *deviceProfile()),
            (std::vector<std::string>{
                "CopyPasteConfiguration.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget contains a property that is "
                "not on the device (Missing)",
                "CopyPasteConfiguration.serialNumberDevicePropertyName is not on the device (Local)"}));
  // Works on a copy, so the excluded list and the properties can be changed without building
  // another profile.
  auto shared = c;
  // Both lists A among its overridden properties, yet a text is expected. The exemption has to
  // come from the excluded parameter itself: Both had it when it was excluded above, while A has
  // no such list.
  shared.excludedDisplayParameters = {profile.parameters()[0]};  // A, also written by "Both"... which overrides it
  // Clearing this list and pointing the serial number at Model removes the causes of the two
  // earlier texts, leaving the shared output as the one finding.
  shared.devicePropertiesEnforcedToBeEqualBetweenSourceAndTarget.reset();
  shared.serialNumberDevicePropertyName = "Model";
  EXPECT_EQ(Domain::copyPaste(shared, profile.parameters(), *deviceProfile()),
            std::vector<std::string>{"Excluded display parameter A references output property DeviceProperty{name: A} which "
                                     "is also referenced by display parameter Both. You must either also exclude Both or add "
                                     "DeviceProperty{name: A} to the overriddenDeviceProperties"});

  const std::string p = "SimpleCommissioningConfigurationDto violation" + kDash;
  const auto dto = dtoWith("simpleCommissioningConfiguration:\n  successMessageNameDeviceProperty: ''\n"
                           "  successMessageSerialNumberDeviceProperty: ''\n  displayParameterGroups: [[A, B], [Nfc], [A]]\n"
                           "  excludeDisplayParameters: [A]\n");
  // A is excluded but stands in the first and the third group. The text appears once for each of
  // these groups, hence twice.
  EXPECT_EQ(Dto::simpleCommissioning(*dto.configurations.simpleCommissioningConfiguration),
            (std::vector<std::string>{p + "successMessageNameDeviceProperty must not be empty",
                                      p + "successMessageSerialNumberDeviceProperty must not be empty",
                                      p + "excludeDisplayParameters must not be in displayParameterGroups",
                                      p + "excludeDisplayParameters must not be in displayParameterGroups"}));
  // A required key that is left out is an error while reading, whereas the empty strings above are
  // read and then reported by the check.
  EXPECT_EQ(failureOf("simpleCommissioningConfiguration: {successMessageNameDeviceProperty: Model}\n"), "TypeMismatchError");
  EXPECT_EQ(failureOf("simpleCommissioningConfiguration: {successMessageNameDeviceProperty: Model, "
                      "successMessageSerialNumberDeviceProperty: Model, excludeDisplayParameters: [Gone]}\n"),
            "Display parameter with name \"Gone\" not found");
}

// One YAML section is split into two domain records, one for the reset and one for the restart,
// each with its own Domain check.
TEST(ResetAndRestartConfiguration, ReadsBothRecordsAndChecksThem) {
  const auto profile = profileWith("resetAndRestartConfiguration: {resetConfigurationParameter: Both, "
                                   "resetConfigurationValue: -1.5, restartDeviceParameter: Both}\n");
  const auto& c = profile.configurations();
  // Conversion cuts towards zero: -1.5 becomes -1, where rounding down would give -2.
  EXPECT_EQ(c.resetConfiguration->resetConfigurationValue, -1);
  // No restart value was given in the YAML, and the mapping must not invent one.
  EXPECT_FALSE(c.restartDeviceConfiguration->restartDeviceValue);
  // Both has the outputs A and B, but a reset writes a single value and so allows one output at
  // most. The restart check below has the same rule.
  EXPECT_EQ(Domain::reset(*c.resetConfiguration),
            std::vector<std::string>{"ResetConfiguration.resetConfigurationParameter parameter (Both) has more than one outputDeviceProperty"});
  EXPECT_EQ(Domain::restart(*c.restartDeviceConfiguration),
            std::vector<std::string>{"RestartDeviceConfiguration.restartDeviceParameter parameter (Both) has more than one outputDeviceProperty"});
  // Only the reset half is incomplete: it names a parameter without a value. The restart half has
  // both, with 1.9 cut to 1, so it adds no text.
  const auto dto = dtoWith("resetAndRestartConfiguration: {resetConfigurationParameter: A, restartDeviceParameter: B, "
                           "restartDeviceValue: 1.9}\n");
  EXPECT_EQ(dto.configurations.resetAndRestartConfiguration->restartDeviceValue, 1);
  EXPECT_EQ(Dto::resetAndRestart(*dto.configurations.resetAndRestartConfiguration),
            std::vector<std::string>{"ResetAndRestartConfigurationDtoValidator violation" + kDash +
                                     "resetConfigurationParameter is present then resetConfigurationValue must also be present"});
  // An empty mapping still yields both records, while a key with no value, as in the next profile,
  // counts as if the section were not there.
  const auto empty = profileWith("resetAndRestartConfiguration: {}\n");
  EXPECT_TRUE(empty.configurations().resetConfiguration && empty.configurations().restartDeviceConfiguration);
  const auto absent = profileWith("resetAndRestartConfiguration:\n");
  EXPECT_FALSE(absent.configurations().resetConfiguration);
  // A quoted '5' is a string and is not converted to a number.
  EXPECT_EQ(failureOf("resetAndRestartConfiguration: {resetConfigurationValue: '5'}\n"), "TypeMismatchError");
}

// How a value is judged depends on its parameter: by the options if it has them, by the script if
// it has one, and not at all for A, which has neither.
TEST(DisableNfcConfiguration, ValuesMustFitTheOptionsOrTheScript) {
  struct Case {
    std::string yaml;
    std::vector<std::string> texts;
  };
  // For Nfc the options are 0 and 1, so 2 is refused. For Restart the value is written in
  // hexadecimal and looked for in the script: 10 gives 0xa, which "Restart = 0xa ;" contains,
  // while 11 gives 0xb, which it does not. A restart parameter without a value passes here,
  // because that pair is the business of the Dto check. OffDevice depends on Local alone and is
  // reported as missing from the device instead.
  const std::vector<Case> cases = {
      {"{disableNfcParameter: Nfc, disableNfcParameterValue: 1}", {}},
      {"{disableNfcParameter: Nfc, disableNfcParameterValue: 2}", {"DisableNfcConfiguration: 2 is not a valid value for Nfc"}},
      {"{disableNfcParameter: Nfc, disableNfcParameterValue: 1, restartParameter: Restart, restartParameterValue: 10}", {}},
      {"{disableNfcParameter: Nfc, disableNfcParameterValue: 0, restartParameter: Restart, restartParameterValue: 11}",
       {"DisableNfcConfiguration: 0xb is not a valid value for Restart"}},
      {"{disableNfcParameter: A, disableNfcParameterValue: 7, restartParameter: Restart}", {}},
      {"{disableNfcParameter: OffDevice, disableNfcParameterValue: 1, restartParameter: OffDevice, restartParameterValue: 1}",
       {"DisableNfcConfiguration.disableNfcParameter does not exist on the device",
        "DisableNfcConfiguration.restartParameter does not exist on the device"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    const auto profile = profileWith("disableNfcConfiguration: " + c.yaml + "\n");
    EXPECT_EQ(Domain::disableNfc(*profile.configurations().disableNfcConfiguration, *deviceProfile()), c.texts);
  }
  // Same gap as in the fifth case above, now seen by the check that does demand the value.
  const auto dto = dtoWith("disableNfcConfiguration: {title: label_A, disableNfcParameter: Nfc, disableNfcParameterValue: 1, "
                           "restartParameter: Restart}\n");
  EXPECT_EQ(Dto::disableNfc(*dto.configurations.disableNfcConfiguration),
            std::vector<std::string>{"DisableNfcConfigurationDtoValidator violation" + kDash +
                                     "restartParameterValue must exist if restartParameter exists"});
  // Upper-case hexadecimal is not what the check writes.
  auto upper = *profileWith("disableNfcConfiguration: {disableNfcParameter: Nfc, disableNfcParameterValue: 1, "
                            "restartParameter: Restart, restartParameterValue: 10}\n")
                    .configurations()
                    .disableNfcConfiguration;
  // The number is the same, but the comparison is made on text and respects case: 10 is written as
  // 0xa, so 0xA does not match. The script can be edited here because upper is a copy, which also
  // outlives the temporary profile it was taken from.
  upper.restartParameter->setDeviceValues = "Restart = 0xA;";
  EXPECT_EQ(Domain::disableNfc(upper, *deviceProfile()),
            std::vector<std::string>{"DisableNfcConfiguration: 0xa is not a valid value for Restart"});
  EXPECT_EQ(failureOf("disableNfcConfiguration: {disableNfcParameterValue: 1}\n"), "TypeMismatchError");
}

// The enable and disable steps are separate records of the same shape, told apart by their key.
TEST(PoeActivationWorkflow, ReadsStepsByLabelAndChecksEmptyTexts) {
  const auto profile = profileWith(R"(
poeActivationWorkflow:
  instructionsImage: KDR
  changeWarningMessage: label_A
  parameter: Poe
  enable: {title: label_A, instructions: label_A, parameterValue: 1}
  disable: {title: label_A, instructions: label_A, parameterValue: 0.7}
)");
  const auto& poe = *profile.configurations().poeActivationWorkflow;
  EXPECT_EQ(poe.parameter.name, "Poe");
  // 0.7 is cut to 0, which is one of the two options of Poe.
  EXPECT_EQ(poe.disable.parameterValue, 0);
  EXPECT_EQ(poe.changeWarningMessage.de, "Ein Text");
  EXPECT_TRUE(Domain::poeActivation(poe, *deviceProfile()).empty());
  // The parameter is renamed after mapping, as an unknown name in the YAML would already fail
  // while reading. It shows that the check looks for the parameter's name among the properties of
  // the device.
  auto missing = poe;
  missing.parameter.name = "PoeState";
  EXPECT_EQ(Domain::poeActivation(missing, *deviceProfile()),
            std::vector<std::string>{"PoE Activation workflow requires datapoint PoeState to be present in device profile"});
  const std::string p = "PoeActivationWorkflowValidator violation" + kDash;
  // The label x is not a known translation, but labels are not resolved on this path, so it merely
  // counts as not empty.
  const auto dto = dtoWith("poeActivationWorkflow: {instructionsImage: '', changeWarningMessage: '', parameter: Poe, "
                           "enable: {title: '', instructions: x, parameterValue: 1}, "
                           "disable: {title: '', instructions: '', parameterValue: 0}}\n");
  // The order is fixed by the check, not by the YAML: changeWarningMessage is reported before
  // instructionsImage although it is written after it. The steps follow, enable before disable.
  EXPECT_EQ(Dto::poeActivation(*dto.configurations.poeActivationWorkflow),
            (std::vector<std::string>{p + "changeWarningMessage must not be empty", p + "instructionsImage must not be empty",
                                      p + "enable.title must not be empty", p + "disable.title must not be empty",
                                      p + "disable.instructions must not be empty"}));
  // The other labels exist, so the error can come only from label_Missing. The image name x is not
  // looked up as a label.
  EXPECT_EQ(failureOf("poeActivationWorkflow: {instructionsImage: x, changeWarningMessage: label_Missing, parameter: Poe, "
                      "enable: {title: label_A, instructions: label_A, parameterValue: 1}, "
                      "disable: {title: label_A, instructions: label_A, parameterValue: 0}}\n"),
            "Translated string with name \"label_Missing\" not found");
}

}  // namespace
}  // namespace halvex
