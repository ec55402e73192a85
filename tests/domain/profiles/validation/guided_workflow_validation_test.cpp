/*
 * Runs UI profiles with guided workflow configurations through validation and compares the
 * complete list of messages, so both wording and order are pinned. Most tests append a YAML
 * configuration to one shared parameter list, build the profile against one device profile and
 * validate it through the fixture. Messages that the shared parameters cause by themselves are
 * measured once per test and cut off the front of later results. Some tests go past that path and
 * call the validator of a single workflow directly, and the comparison with compatible profiles is
 * fed from an in-memory fake.
 */
#include <gtest/gtest.h>

#include <map>

#include "application/javascript/jshint_javascript_validator.h"
#include "domain/profiles/profile_exception.h"
#include "domain/profiles/validation/guided_workflow_validators.h"
#include "domain/profiles/validation/ui_profile_validator.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "../ui_profile/ui_profile_test_support.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

using test::busProperty;

// Put in front of expected texts by prefixed(). The pre-commissioning messages come back without
// it, so those cases are compared bare.
const std::string kProfileViolation = "UiProfileValidator violation - ";

// The loader is a local of the coroutine, so it lives in the coroutine frame and outlasts the
// awaited load.
QCoro::Task<std::string> deliveredJsHint() {
  files::RootBundleAssetLoader loader;
  co_return co_await loader.loadAsset("assets/jshint.js");
}

// The order matters: the compatible-profile test changes A, B and Pooled through the indexes 0, 1
// and 6 and erases Stamp at index 4. A property inserted in the middle would silently shift those
// edits to another one.
std::vector<DeviceProperty> ownProperties() {
  auto local = busProperty("Local");
  // Local is the data point outside the device. The mid report test needs it to show that the
  // editable parameter Note, which writes Local, is accepted there.
  local.propertyAccessMode = PropertyAccessMode::notOnDevice;
  auto pooled = busProperty("Pooled");
  // The compatible-profile test sets 50011 on its copy, so what counts is that the two numbers
  // differ.
  pooled.poolId = 50010;
  return {busProperty("A"),      busProperty("B"), busProperty("Mode"), busProperty("Name", PropertyType::string),
          busProperty("Stamp"), local,            pooled};
}

// Continues the shared document's strings, then the parameters.
const std::string kParameters = R"(  - {name: label_B, en: B}
parameters:
  - {name: A}
  - {name: B}
  - {name: Mode, displayType: Enum, enumValues: {0: label_A, 1: label_A}}
  - {name: EditableMode, inputDeviceProperties: [Mode], outputDeviceProperties: [Mode], displayType: Enum, editable: true,
     enumValues: {0: label_A, 1: label_A}}
  - {name: Activate, inputDeviceProperties: [A], outputDeviceProperties: [A], editable: true}
  - {name: Stamp, editable: true}
  - {name: Name, displayType: String, editable: true}
  - {name: Label, displayType: String, inputDeviceProperties: [Name, Stamp], outputDeviceProperties: [Name, Stamp],
     getDisplayValue: return Name;, setDeviceValues: Name = 1;}
  - {name: Combined, displayType: String, inputDeviceProperties: [Name, Stamp], outputDeviceProperties: [Name, Stamp],
     editable: true, getDisplayValue: return Name;, setDeviceValues: Name = 1;}
  - {name: Note, inputDeviceProperties: [Local], outputDeviceProperties: [Local], editable: true}
  - {name: Pooled, editable: true}
  - {name: Hint, displayType: Warning}
  - {name: Go, displayType: Button, buttonAction: SHOW_SCREEN}
)";

// GoogleTest builds a new fixture object for each test, so the device profile, the script
// validator and the baseline are not shared between tests. A change to the shared parameters that
// alters their own messages is absorbed by the baseline and needs no edit in the expected lists.
class GuidedWorkflowValidationTest : public ::testing::Test {
protected:
  // The script validator is initialised before the baseline run, and the tests that call a
  // workflow validator directly also rely on this, as they do not call init() themselves.
  void SetUp() override {
    test::runTask(javaScript.init());
    const auto profile = profileWith("");
    baseline = test::runTask(UiProfileValidator(profile, javaScript, *device).validate());
  }

  // The text is glued straight behind the parameter list, so a configuration has to begin with a
  // top-level key in the first column. An empty string gives the plain profile that serves as the
  // baseline.
  UiProfile profileWith(const std::string& configuration) {
    return test::uiProfileOf(test::documentWith(kParameters + configuration), *device);
  }
  // The lines the profile validator adds beyond those of a profile without configurations.
  std::vector<std::string> violationsOf(const std::string& configuration,
                                        std::shared_ptr<CompatibleProfiles> compatible = nullptr) {
    // Kept in a named local so that the profile outlives the validator, which runs to its end
    // inside runTask.
    const auto profile = profileWith(configuration);
    // The shared pointer is moved from this function's own copy. A test that passes its fake keeps
    // its own reference and can inspect the recorded loads afterwards.
    auto all = test::runTask(UiProfileValidator(profile, javaScript, *device, std::move(compatible)).validate());
    // Removes as many lines as the baseline holds, by count and not by content. This works as long
    // as the messages about the shared parameters come first and do not change with the
    // configuration; a check that reported a workflow ahead of them would make the wrong lines
    // disappear. The cast gives the signed type that iterator arithmetic takes.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(baseline.size()));
    return all;
  }

  // One device profile serves both for building the UI profile and for validating it, so names
  // resolve against the same properties in both steps.
  DeviceProfilePtr device = test::deviceProfileOf(ownProperties());
  JsHintJavaScriptValidator javaScript{&deliveredJsHint};
  std::vector<std::string> baseline;  // the lines of the profile without configurations
};

// Keeps the order of the texts, because callers compare whole vectors. An empty input stays empty,
// which is how a case states that no message is expected.
std::vector<std::string> prefixed(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(kProfileViolation + t);
  return out;
}

// The position of the empty section decides: with sections [] and [A] the configuration is
// rejected, while [A] followed by [] passes. A parameter in a later section therefore does not
// make up for an empty first one.
TEST_F(GuidedWorkflowValidationTest, ShowScreensNeedASectionWithParametersAndSoundRules) {
  const std::string syntax = "Invalid section in show screen configuration (Go): SectionValidator violation (in section with title "
                             "'null') \u2013 JavaScript syntax error(s) in isVisible: [[Line 1 ('return Q;'): 'Q' is not defined.]]";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"[]", {"showScreenConfigurations must have at least one screenConfiguration"}},
      {"[{identifier: Go, sections: []}]", {"screenConfiguration must have at least one section and at least one parameter in the section"}},
      {"[{identifier: Go, sections: [{parameters: []}, {parameters: [A]}]}]",
       {"screenConfiguration must have at least one section and at least one parameter in the section"}},
      {"[{identifier: Go, sections: [{parameters: [A]}, {parameters: []}]}]", {}},
      {"[{identifier: Go, sections: [{parameters: [A], isVisible: return Q;}]}]", {syntax}},
  };
  // The trace adds the YAML of the failing case to the output, since all cases share the same
  // assertion.
  for (const auto& [yaml, texts] : cases) {
    SCOPED_TRACE(yaml);
    EXPECT_EQ(violationsOf("showScreenConfigurations: " + yaml), prefixed(texts));
  }
}

// Mode offers the enum keys 0 and 1. The text '0' is accepted because it is compared as a number,
// whereas 2 is no key and label_A is the label of an option, not its key. For the plain number
// parameters A and B there are no options to look up, so 1.0 passes and 'yes' fails as not
// numeric.
TEST_F(GuidedWorkflowValidationTest, MidActivationComparesCheckValuesByNumberAndChecksItsParameters) {
  // Supplies an activation target and a commissioning time that pass the checks, so a case built
  // with it can fail just by what it adds. Cases that test those two fields write the mapping out
  // in full.
  const auto mid = [](const std::string& more) {
    return "midActivationConfiguration: {activateDeviceValue: 1, commissioningTime: Stamp, activateDevice: Activate, " + more + "}";
  };
  const std::string checks = "midDeviceCheckParameter: Mode, midLockedCheckParameter: Mode, ";
  // Label and Combined both write two properties, but Label is not editable and yields that
  // message alone, while the editable Combined gets the one about several outputs. The number type
  // is demanded of activateDevice and not of commissioningTime. In the last case the mixed
  // sections [Stamp, A, B] and [A, Activate, Stamp] pass, as does a section with just Hint; Mode
  // next to Hint and Name alone are reported.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {mid(checks + "midDeviceCheckParameterIsMidDeviceValue: 1, midLockedCheckParameterActivatedValue: '0'"), {}},
      {mid(checks + "midDeviceCheckParameterIsMidDeviceValue: 2, midLockedCheckParameterActivatedValue: label_A"),
       {"MidActivationConfiguration.midLockedCheckParameterActivatedValue (label_A) is not a valid enum value for "
        "MidActivationConfiguration.midLockedCheckParameter (Mode)",
        "MidActivationConfiguration.midDeviceCheckParameterIsMidDeviceValue (2) is not a valid enum value for "
        "MidActivationConfiguration.midDeviceCheckParameter (Mode)"}},
      {mid("midDeviceCheckParameter: A, midLockedCheckParameter: B, midDeviceCheckParameterIsMidDeviceValue: 'yes', "
           "midLockedCheckParameterActivatedValue: 1.0"),
       {"MidActivationConfiguration.midDeviceCheckParameterIsMidDeviceValue (yes) is not a number to compare with "
        "MidActivationConfiguration.midDeviceCheckParameter (A)"}},
      {"midActivationConfiguration: {" + checks +
           "midDeviceCheckParameterIsMidDeviceValue: 1, midLockedCheckParameterActivatedValue: 1, activateDevice: Label, "
           "activateDeviceValue: 1, commissioningTime: Label}",
       {"MidActivationConfiguration.activateDevice parameter (Label) is not editable",
        "MidActivationConfiguration.activateDevice parameter (Label) is not of type number",
        "MidActivationConfiguration.commissioningTime parameter (Label) is not editable"}},
      {"midActivationConfiguration: {" + checks +
           "midDeviceCheckParameterIsMidDeviceValue: 1, midLockedCheckParameterActivatedValue: 1, activateDevice: Combined, "
           "activateDeviceValue: 1, commissioningTime: Combined}",
       {"MidActivationConfiguration.activateDevice parameter (Combined) has more than one outputDeviceProperty",
        "MidActivationConfiguration.activateDevice parameter (Combined) is not of type number",
        "MidActivationConfiguration.commissioningTime parameter (Combined) has more than one outputDeviceProperty"}},
      {mid(checks + "midDeviceCheckParameterIsMidDeviceValue: 1, midLockedCheckParameterActivatedValue: 1, "
                    "configureSections: [{parameters: [Stamp, A, B]}, {parameters: [Stamp]}, {parameters: [Hint, Mode]}, "
                    "{parameters: [Hint]}], reviewSections: [{parameters: [A, Activate, Stamp]}, {parameters: [Name]}]"),
       {"MidActivationConfiguration.configureSections contain a parameter that is not editable (Mode)",
        "MidActivationConfiguration.reviewSections contain a parameter that is editable (Name)"}},
  };
  for (const auto& [yaml, texts] : cases) {
    SCOPED_TRACE(yaml);
    EXPECT_EQ(violationsOf(yaml), prefixed(texts));
  }
}

// This validator receives just the configuration record and the script checker. Names such as M or
// S need no matching parameter here, and no message is expected for them; the comparison with real
// parameters belongs to the profile validation in the test above.
TEST_F(GuidedWorkflowValidationTest, MidActivationRecordChecksIncludeTheScriptOverItsOutputs) {
  const std::string p = "MidActivationConfigurationDtoValidator violation \u2013 ";
  // Empty names and absent values have separate texts, so the first case yields seven messages,
  // one for each bad field. A timerDuration of 0 or -5 is refused, but leaving it out, as the
  // third case does, is accepted. The script may use Out because beforeWriteOutputDeviceProperties
  // lists it; Z is not listed and counts as undefined.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"{timerDuration: 0, midDeviceCheckParameter: '', midLockedCheckParameter: '', activateDevice: '', activateDeviceValue: 1, "
       "commissioningTime: ''}",
       {p + "timerDuration must be greater than 0", p + "midDeviceCheckParameter must not be empty",
        p + "midDeviceCheckParameterIsMidDeviceValue must not be null", p + "midLockedCheckParameter must not be empty",
        p + "midLockedCheckParameterActivatedValue must not be null", p + "activateDevice must not be empty",
        p + "commissioningTime must not be empty"}},
      {"{timerDuration: -5, midDeviceCheckParameter: M, midDeviceCheckParameterIsMidDeviceValue: 1, midLockedCheckParameter: M, "
       "midLockedCheckParameterActivatedValue: 0, activateDevice: A, activateDeviceValue: 1, commissioningTime: S, "
       "beforeWriteOutputDeviceProperties: [Out], beforeWriteSetDeviceValues: 'Out = 1;'}",
       {p + "timerDuration must be greater than 0"}},
      {"{midDeviceCheckParameter: M, midDeviceCheckParameterIsMidDeviceValue: 1, midLockedCheckParameter: M, "
       "midLockedCheckParameterActivatedValue: 0, activateDevice: A, activateDeviceValue: 1, commissioningTime: S, "
       "beforeWriteOutputDeviceProperties: [Out], beforeWriteSetDeviceValues: 'Out = Z;'}",
       {p + "JavaScript syntax error(s) in beforeWriteSetDeviceValues: [[Line 1 ('Out = Z;'): 'Z' is not defined.]]"}},
  };
  for (const auto& [yaml, texts] : cases) {
    SCOPED_TRACE(yaml);
    // Stops at the parsed record and builds no UiProfile, so the incomplete first case gets as far
    // as the check. The dereference below relies on each case supplying a
    // midActivationConfiguration.
    const auto dto = UiProfileDto::fromJson(parseYamlMapping(test::documentWith("midActivationConfiguration: " + yaml)));
    EXPECT_EQ(WorkflowConfigurationDtoValidators::midActivation(*dto.configurations.midActivationConfiguration, javaScript), texts);
  }
}

// Two conditions must meet for a message: the parameter is editable and its data point is on the
// device. Note is editable but writes Local, and A and Label are not editable, so all three pass.
// Stamp, Name and Pooled meet both. The messages follow the content definitions in order, and
// within one the information sections come before the additional ones.
TEST_F(GuidedWorkflowValidationTest, MidReportSectionsMustNotEditDataPointsOnTheDevice) {
  const std::string yaml = "midReportConfiguration: {templateTitle: label_A, contentDefinitions: ["
                           "{informationSections: [{parameters: [Note, A, Stamp]}], additionalInformationSections: [{parameters: [Name, Label]}]}, "
                           "{informationSections: [{parameters: [Pooled]}]}]}";
  EXPECT_EQ(violationsOf(yaml),
            prefixed({"MidReportConfiguration.informationSections contain a parameter that is on the device and not read-only (Stamp)",
                      "MidReportConfiguration.additionalInformationSections contain a parameter that is on the device and not "
                      "read-only (Name)",
                      "MidReportConfiguration.informationSections contain a parameter that is on the device and not read-only (Pooled)"}));
}

TEST_F(GuidedWorkflowValidationTest, PreCommissioningChecksEachMappingByDisplayType) {
  const std::string p = "preCommissioningConfiguration violation: ";
  // With no second argument, one valid section is placed on each side, so a case tests its
  // mappings alone. Otherwise the second argument replaces both sections and must bring its own
  // leading comma.
  const auto pre = [](const std::string& mappings, const std::string& more = "") {
    return "preCommissioningConfiguration: {productionFileMappings: " + mappings +
           (more.empty() ? ", sectionsLeft: [{title: label_A, parameters: [A]}], sectionsRight: [{title: label_A, parameters: [A]}]"
                         : more) +
           "}";
  };
  // Expressions may refer to other mapped columns: minValue of Col uses Other and passes, while
  // the unfinished maxValue does not parse. An unsupported display type ends the checks of that
  // mapping, so Tip gets no extra message about minValue. In the groups [[X, Col], [X, X]] each
  // occurrence is reported as unmapped, three times for X and once for Col, and the repeated X
  // adds one summary with the count 3.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {pre("{Col: {parameter: A, minValue: return Other + 1;, maxValue: return Col * ;}, Other: {parameter: B}}"),
       {p + "productionFileMapping Col violation: maxValue is not valid JavaScript code"}},
      {pre("{Col: {parameter: A, valueMap: {a: label_A}}}"),
       {p + "productionFileMapping Col violation: valueMap is not supported for parameter A with displayType numberType"}},
      {pre("{Col: {parameter: Name, minValue: '1', maxValue: '2', valueMap: {a: label_A}}}"),
       {p + "productionFileMapping Col violation: minValue is not supported for parameter Name with displayType stringType",
        p + "productionFileMapping Col violation: maxValue is not supported for parameter Name with displayType stringType",
        p + "productionFileMapping Col violation: valueMap is not supported for parameter Name with displayType stringType"}},
      {pre("{Col: {parameter: Mode, minValue: '1'}}"),
       {p + "productionFileMapping Col violation: minValue is not supported for parameter Mode with displayType enumType",
        p + "productionFileMapping Col violation: valueMap must be provided for parameter Mode with displayType enumType"}},
      {pre("{Col: {parameter: Mode, valueMap: {open: label_A, shut: label_Missing}}}"), {"label"}},
      {pre("{Col: {parameter: Go}, Tip: {parameter: Hint, minValue: '1'}}"),
       {p + "productionFileMapping Col violation: displayType buttonType of parameter Go is not supported",
        p + "productionFileMapping Tip violation: displayType warningType of parameter Hint is not supported"}},
      {pre("{}", ", productionFileGroups: [[X, Col], [X, X]], sectionsLeft: [], sectionsRight: [{parameters: []}, "
                 "{title: label_A, parameters: []}]"),
       {p + "productionFileMappings must not be empty", p + "productionFileGroup violation: X is not contained in the productionFileMappings",
        p + "productionFileGroup violation: Col is not contained in the productionFileMappings",
        p + "productionFileGroup violation: X is not contained in the productionFileMappings",
        p + "productionFileGroup violation: X is not contained in the productionFileMappings",
        p + "productionFileGroup violation: X is contained 3 times in the productionFileGroups", p + "sectionsLeft must not be empty",
        p + "sectionsRight has a section without title", p + "section null of sectionsRight has no parameters",
        p + "section label_A of sectionsRight has no parameters"}},
  };
  for (const auto& [yaml, texts] : cases) {
    SCOPED_TRACE(yaml);
    // The single text "label" is a marker, not an expected message. It selects the case where
    // building the profile throws, so validation is never reached; it cannot be mistaken for a
    // real text, as those begin with the prefix in p.
    if (texts == std::vector<std::string>{"label"}) {
      EXPECT_THROW(profileWith(yaml), InvalidProfileException);  // an unknown label stops the load first
      continue;
    }
    // Compared without prefixed(), because these messages carry their own beginning.
    EXPECT_EQ(violationsOf(yaml), texts);
  }
  // An option label that the parameter does not offer, and an Enum parameter without options.
  auto profile = profileWith(pre("{Col: {parameter: Mode, valueMap: {open: label_A, shut: label_B}}}"));
  // label_B is a string of the document, so the profile loads, unlike with label_Missing above.
  // Mode offers label_A for both of its keys, which leaves label_B as a known label that is no
  // option of the parameter.
  EXPECT_EQ(PreCommissioningConfigurationValidator(*profile.configurations().preCommissioningConfiguration, javaScript).validate(),
            std::vector<std::string>{p + "productionFileMapping Col violation: valueMap value label_B is not contained in the "
                                         "enumValues of the corresponding parameter Mode"});
  // Works on a copy, so the profile stays as it was loaded.
  auto configuration = *profile.configurations().preCommissioningConfiguration;
  // Removes the options by hand to reach the branch for an Enum without enumValues. Calling the
  // workflow validator directly keeps out the separate message that the display parameter check
  // has for such a parameter.
  configuration.productionFileMappings[0].second.parameter.enumValues.reset();
  EXPECT_EQ(PreCommissioningConfigurationValidator(configuration, javaScript).validate(),
            std::vector<std::string>{p + "productionFileMapping Col violation: valueMap is defined but the corresponding parameter "
                                         "Mode has no enumValues"});
}

// Compatible profiles from memory.
class FakeCompatibleProfiles : public CompatibleProfiles {
public:
  // The request is recorded before the lookup, so names that are not found show up in loaded too.
  // An unknown name gives a null pointer, which the validator turns into its message about a
  // missing compatible profile. The name is taken by value, so the coroutine frame owns its own
  // copy.
  QCoro::Task<DeviceProfilePtr> loadInternalDeviceProfile(std::string name) override {
    loaded.push_back(name);
    const auto found = devices.find(name);
    co_return found == devices.end() ? nullptr : found->second;
  }
  // at() throws for a name without a document, so each entry in devices that a test expects to be
  // loaded needs an entry in uiDocuments under the same name.
  QCoro::Task<UiProfile> loadUiProfile(DeviceProfilePtr deviceProfile, std::string name) override {
    co_return test::uiProfileOf(test::documentWith(uiDocuments.at(name)), *deviceProfile);
  }
  std::map<std::string, DeviceProfilePtr> devices;
  std::map<std::string, std::string> uiDocuments;
  // Holds the names in the order of the requests, repeats included, so a test can see whether a
  // profile was asked for more than once.
  std::vector<std::string> loaded;
};

// The workflow pair names two compatible profiles, one that exists with deliberate differences and
// one that does not. The workflow none has no compatible profile and fails just by its empty
// overrides.
TEST_F(GuidedWorkflowValidationTest, TrivexWorkflowsAreComparedWithEveryCompatibleProfile) {
  auto compatible = std::make_shared<FakeCompatibleProfiles>();
  auto changed = ownProperties();
  // Three separate differences on A, each expected to give its own message in the order access
  // mode, length, scaling factor.
  changed[0].propertyAccessMode = PropertyAccessMode::both;  // A
  changed[0].numberOfBytes = 4;
  changed[0].scaling = 0.1;
  // B differs in a read operation and an offset, which shows that these comparisons are reported
  // independently of each other as well.
  changed[1].readOperation = QvOperation{"Read", 7};  // B
  changed[1].offset = 1.5;
  changed[6].poolId = 50011;  // Pooled
  // Erased last, because removing index 4 moves Pooled from 6 to 5 and would break the indexed
  // edits above.
  changed.erase(changed.begin() + 4);  // no Stamp
  compatible->devices["PROFILE_DDV_01_000002"] = test::deviceProfileOf(changed, "PROFILE_DDV_01_000002");
  // The compatible UI profile has no parameter Stamp, and its Combined reads Name alone and has no
  // outputs. That produces the messages that Stamp is not found and that neither all inputs nor
  // all outputs of Combined are present.
  compatible->uiDocuments["PROFILE_DDV_01_000002"] =
      "parameters:\n  - {name: A}\n  - {name: B}\n  - {name: Pooled, editable: true}\n"
      "  - {name: Combined, displayType: String, inputDeviceProperties: [Name], getDisplayValue: return Name;}\n";
  // The pairs turn into profile names with two hexadecimal digits for dhv and six for ddv, in
  // upper case: 1 and 2 give PROFILE_DDV_01_000002, 0x1f and 0xabc give PROFILE_DDV_1F_000ABC.
  const std::string yaml = R"(trivexCommissioningConfiguration:
  workflows:
    - id: pair
      steps: 2
      compatibleProfiles: [{dhv: 1, ddv: 2}, {dhv: 0x1f, ddv: 0xabc}]
      configurationSections:
        - {parameters: [A, B, Pooled]}
        - {title: label_A, parameters: [Stamp, Combined], isVisible: return Q;}
      overrides: [{A: '1', Gone: '2'}, {Missing: '3'}]
    - {id: none, steps: 1, configurationSections: [{parameters: [A]}], overrides: []}
  applicationSelection: [{sectionTitle: label_A, applications: [{name: label_A, workflowId: pair}]}]
)";
  const std::string w = "Trivex workflow not compatible: pair";
  const std::string in = " in compatible profile PROFILE_DDV_01_000002";
  // The message contains the parameter's full text form, so it is taken from a freshly built
  // profile instead of being written out here. It then follows any change to toString().
  std::string combined;
  const auto plain = profileWith("");
  for (const auto& p : plain.parameters())
    if (p.name == "Combined") combined = p.toString();
  // Messages run through the compatible profiles first, then the workflow's own sections and
  // overrides, then the next workflow. Repeats are intended: Pooled appears twice, and so does the
  // missing property Stamp, which Combined has both as input and as output. The section title
  // appears as the resolved text 'A text', not as label_A.
  EXPECT_EQ(violationsOf(yaml, compatible),
            prefixed({w + " Device property: A has different access mode" + in, w + " Device property: A has different length" + in,
                      w + " Device property: A has different scalingFactor" + in,
                      w + " Device property: B has different qvOperation for read or write" + in,
                      w + " Device property: B has different offsetValue" + in,
                      w + " Device property: Pooled has different value for field poolId" + in,
                      w + " Device property: Pooled has different value for field poolId" + in,
                      w + " Display parameter: Stamp not found" + in,
                      w + " Not all input device parameters of " + combined + " found in compatibleDisplayParameter PROFILE_DDV_01_000002",
                      w + " Not all output device parameters of " + combined + " found in compatibleDisplayParameter PROFILE_DDV_01_000002",
                      w + " Device property: Stamp not found" + in, w + " Device property: Stamp not found" + in,
                      "Trivex workflow not compatible: could not find compatible device profile: PROFILE_DDV_1F_000ABC",
                      w + " Invalid section in A text: SectionValidator violation (in section with title 'A text') \u2013 JavaScript "
                          "syntax error(s) in isVisible: [[Line 1 ('return Q;'): 'Q' is not defined.]]",
                      w + " Override device property: Gone not found in device profile",
                      "Trivex workflow not compatible: none Overrides must have at least one element"}));
  // Each profile is requested once although two sections are compared with it, and the second is
  // still requested after the first has shown differences.
  EXPECT_EQ(compatible->loaded, (std::vector<std::string>{"PROFILE_DDV_01_000002", "PROFILE_DDV_1F_000ABC"}));
}

// The document lists the configurations in exactly the reverse of the expected order, so a pass
// proves that the order comes from the validator and not from the YAML. Each configuration is
// built to break one rule, for example an empty mapping or the non-editable activation target A.
TEST_F(GuidedWorkflowValidationTest, WorkflowChecksRunInTheirFixedOrder) {
  auto compatible = std::make_shared<FakeCompatibleProfiles>();
  const auto texts = violationsOf(R"(
resetAndRestartConfiguration: {resetConfigurationParameter: Combined, resetConfigurationValue: 1}
preCommissioningConfiguration: {productionFileMappings: {}, sectionsLeft: [{title: label_A, parameters: [A]}],
  sectionsRight: [{title: label_A, parameters: [A]}]}
trivexCommissioningConfiguration: {workflows: [{id: w, steps: 1, configurationSections: [{parameters: [A]}], overrides: []}],
  applicationSelection: []}
midReportConfiguration: {templateTitle: label_A, contentDefinitions: [{informationSections: [{parameters: [Stamp]}]}]}
midActivationConfiguration: {midDeviceCheckParameter: Mode, midLockedCheckParameter: Mode, activateDevice: A,
  activateDeviceValue: 1, commissioningTime: Stamp, midDeviceCheckParameterIsMidDeviceValue: 1, midLockedCheckParameterActivatedValue: 1}
showScreenConfigurations: []
)",
                                  compatible);
  std::vector<std::string> heads;
  // Cuts each message at its first dot, colon or opening parenthesis, which leaves the part that
  // identifies the workflow. The show screen text has none of these; find_first_of then returns
  // npos and substr keeps the whole message.
  for (const auto& t : texts) heads.push_back(t.substr(0, t.find_first_of(".:(") ));
  EXPECT_EQ(texts.size(), 6u);
  EXPECT_EQ(heads, (std::vector<std::string>{"UiProfileValidator violation - showScreenConfigurations must have at least one screenConfiguration",
                                             "UiProfileValidator violation - MidActivationConfiguration",
                                             "UiProfileValidator violation - MidReportConfiguration",
                                             "UiProfileValidator violation - Trivex workflow not compatible",
                                             "preCommissioningConfiguration violation",
                                             "UiProfileValidator violation - ResetConfiguration"}));
}

}  // namespace
}  // namespace halvex
