/*
 * Checks the messages for display parameters, widgets, input hints and the digital ownership
 * workflow, again as complete ordered lists. Most tests go through violationsOf, which adds their
 * YAML to a small profile that yields no message by itself, so whatever is reported stems from the
 * added lines. The digital ownership test assembles its own device profile, and the last test
 * validates the parsed record before a UI profile is built from it.
 */
#include "domain/profiles/validation/ui_profile_validator.h"

#include <gtest/gtest.h>

#include "application/javascript/jshint_javascript_validator.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "../ui_profile/ui_profile_test_support.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

using test::busProperty;

// The unnamed namespace gives this function internal linkage, so the function of the same name in
// the workflow tests does not clash with it at link time.
QCoro::Task<std::string> deliveredJsHint() {
  files::RootBundleAssetLoader loader;
  co_return co_await loader.loadAsset("assets/jshint.js");
}

// Each property beyond A and B exists for one kind of violation: R cannot be written, S is text
// where numbers are wanted, N cannot be reached over NFC and L is not on the device. The test
// cases refer to them by these names.
DeviceProfilePtr deviceProfile() {
  auto readOnly = busProperty("R", PropertyType::integer, false);
  auto text = busProperty("S", PropertyType::string);
  auto notOverNfc = busProperty("N");
  // Restricts NFC alone. With A as input and N as output, a parameter can then be read over that
  // channel but not written, which is the mismatch the profile check looks for.
  notOverNfc.qvBusAccessModes.nfcAccessMode = AccessMode::notAvailable;
  auto local = busProperty("L");
  local.propertyAccessMode = PropertyAccessMode::notOnDevice;
  return test::deviceProfileOf({busProperty("A"), busProperty("B"), readOnly, text, notOverNfc, local});
}

// The smallest data widget that passes: two KPI data points and a first section with one
// parameter. Tests of the widget's own rules replace it through the third argument of
// violationsOf.
const std::string kDataWidget =
    "deviceDataWidgetConfiguration:\n  kpiDatapoints: [A, B]\n  getDeviceImage: return 'x';\n"
    "  deviceDataSections:\n    - parameters: [A]\n";

// The first argument continues the list after A and B, so its lines need the two-space indent and
// a closing line break. The second follows directly and has to start with a top-level key.
std::vector<std::string> violationsOf(const std::string& parameters, const std::string& more = "",
                                      const std::string& dataWidget = kDataWidget) {
  // Held in a local, because both the profile and the validation work on the object behind this
  // pointer.
  const auto device = deviceProfile();
  const auto yaml = test::documentWith("parameters:\n  - {name: A}\n  - {name: B}\n" + parameters + more,
                                       dataWidget);
  const auto profile = test::uiProfileOf(yaml, *device);
  JsHintJavaScriptValidator javaScript(&deliveredJsHint);
  // Goes through the static entry point without calling init() first, and script errors are still
  // found. The digital ownership test, which creates UiProfileValidator itself, initialises the
  // script validator beforehand.
  return test::runTask(ProfileValidator::validateUiProfile(profile, *device, javaScript));
}

// Messages about a single parameter carry its name at the end, unlike the profile messages, which
// have a fixed beginning.
std::string parameterViolation(const std::string& name, const std::string& text) {
  return "DisplayParameterValidator violation - " + text + " (in display parameter " + name + ")";
}

// The other tests build on this result. If the fixed part of the profile gave a message, it would
// turn up in each expected list compared through violationsOf.
TEST(UiProfileValidation, ACleanProfileHasNoViolation) { EXPECT_EQ(violationsOf(""), std::vector<std::string>{}); }

// A parameter can break several rules at once, and its messages then have to appear in the order
// given.
TEST(DisplayParameterValidation, EachCheckGivesItsText) {
  struct Case {
    std::string parameter;
    std::vector<std::string> texts;  // for parameter P
  };
  // Some cases show what is allowed. isVisible may use N although P does not list it as an input,
  // whereas Z in getDisplayValue is no known name. An Enum parameter is held to number properties,
  // so the text property S is refused with a message that speaks of numberType. Defining
  // getDisplayValue without setDeviceValues on an editable parameter with two outputs breaks two
  // rules and gives two messages. The button case with "editable: yes" shows that yes is read as
  // true.
  const std::vector<Case> cases = {
      {"{name: P, inputDeviceProperties: [A], minValue: 10, maxValue: 5}", {"minValue must be smaller or equal to maxValue"}},
      {"{name: P, inputDeviceProperties: [A, B]}",
       {"if you have more than one inputDeviceProperty you must have function getDisplayValue"}},
      {"{name: P, inputDeviceProperties: [A, B], outputDeviceProperties: [A, B], editable: true, "
       "getDisplayValue: return A;}",
       {"if you have more than one outputDeviceProperty you must have function setDeviceValues",
        "editable parameters must have either both getDisplayValue and setDeviceValues defined, or both undefined"}},
      {"{name: P, inputDeviceProperties: [A], getDisplayValue: return Z;}",
       {"JavaScript syntax error(s) in getDisplayValue: [[Line 1 ('return Z;'): 'Z' is not defined.]]"}},
      {"{name: P, inputDeviceProperties: [A], isVisible: return N > 1;}", {}},
      {"{name: P, inputDeviceProperties: [A], outputDeviceProperties: [B], editable: true}",
       {"inputDeviceProperties does not contain all outputDeviceProperties"}},
      {"{name: P, inputDeviceProperties: [A], outputDeviceProperties: [A], overriddenDeviceProperties: [B], editable: true}",
       {"outputDeviceProperties does not contain all overriddenDeviceProperties"}},
      {"{name: P, displayType: Enum, inputDeviceProperties: [S], enumValues: {0: label_A}}",
       {"device property S has type PropertyType.string, which is not supported for parameters with display type "
        "DisplayType.numberType; must be [PropertyType.integer, PropertyType.real]"}},
      {"{name: P, displayType: String, inputDeviceProperties: [A]}",
       {"device property A has type PropertyType.integer, which is not supported for parameters with display type "
        "DisplayType.stringType; must be one of [PropertyType.string, PropertyType.serial]"}},
      {"{name: P, displayType: Enum, inputDeviceProperties: [A]}", {"parameter with displayType Enum must have enumValues defined"}},
      {"{name: P, inputDeviceProperties: [A], enumValues: {0: label_A}}",
       {"enumValues must only be defined for parameters with display type Enum"}},
      {"{name: P, inputDeviceProperties: [R], outputDeviceProperties: [R], editable: true}", {"output device property not writable"}},
      {"{name: P, inputDeviceProperties: [A], editable: true, outputDeviceProperties: [A], resettableTo: '0'}",
       {"parameter with resettableTo must not be editable"}},
      {"{name: P, displayType: Button, displayTitle: label_A}", {"button parameter must have a buttonAction defined"}},
      {"{name: P, displayType: Button, buttonAction: CONFIGURED_WORKFLOW}", {"No workflow with name configured."}},
      {"{name: P, inputDeviceProperties: [A], buttonAction: SHOW_REPORTS}",
       {"parameters which are not Button type can not have a buttonAction"}},
      {"{name: P, displayType: Button, buttonAction: SHOW_REPORTS, getDisplayValue: return 1;, editable: yes}",
       {"editable parameters must have either both getDisplayValue and setDeviceValues defined, or both undefined",
        "button parameter can not have getDisplayValue function", "button parameter can not be defined as editable"}},
      {"{name: P, displayType: Text, displayTitle: label_A, inputDeviceProperties: [L], outputDeviceProperties: [A], "
       "editable: true, getDisplayValue: return L;, setDeviceValues: A = 1;}",
       {"inputDeviceProperties does not contain all outputDeviceProperties",
        "text parameter OutputDeviceProperties can not be on device.", "text parameter can not have any display titles."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    std::vector<std::string> expected;
    // The cases hold the bare texts; the frame with the parameter name P is added here, so each
    // case has to call its parameter P.
    for (const auto& t : c.texts) expected.push_back(parameterViolation("P", t));
    EXPECT_EQ(violationsOf("  - " + c.parameter + "\n"), expected);
  }
}

// Three profiles, each collecting several violations, to pin the order between different checks as
// well as the texts.
TEST(UiProfileValidation, ProfileChecksGiveTheirTextsInOrder) {
  const std::string prefix = "UiProfileValidator violation - ";
  // Y and Z both write A, which makes A a duplicate. N is written by W and X but is not reported,
  // since W lists it as overridden. The hint of H names Temp in two languages and gets one message
  // for each, while ${A} refers to an existing parameter. The message about parameter W itself
  // comes after those about the profile.
  EXPECT_EQ(violationsOf("  - {name: W, inputDeviceProperties: [A], outputDeviceProperties: [N], editable: true, "
                         "overriddenDeviceProperties: [N]}\n"
                         "  - {name: X, inputDeviceProperties: [N], outputDeviceProperties: [N], editable: true}\n"
                         "  - {name: Y, inputDeviceProperties: [A], outputDeviceProperties: [A], editable: true}\n"
                         "  - {name: Z, inputDeviceProperties: [A], outputDeviceProperties: [A], editable: true}\n"
                         "  - {name: H, inputDeviceProperties: [B], inputHint: {en: 'x ${Temp} ${A}', de: '${Temp}'}}\n"),
            (std::vector<std::string>{
                prefix + "W: All input properties are available over PhysicalChannel.nfc physical channel, but not all output properties",
                prefix + "the outputDeviceProperties of the parameters in the UI profile are not distinct from one another. "
                         "(duplicates: {A})",
                prefix + "reference to unknown display parameter Temp in inputHint for H",
                prefix + "reference to unknown display parameter Temp in inputHint for H",
                parameterViolation("W", "inputDeviceProperties does not contain all outputDeviceProperties")}));

  // The empty first section triggers the message about a missing parameter even though later
  // sections contain A. Both broken isVisible scripts are reported separately, with the title
  // 'Second' for one and 'null' for the untitled one.
  EXPECT_EQ(violationsOf("", "", "deviceDataWidgetConfiguration:\n  kpiDatapoints: [A]\n  getDeviceImage: return img;\n"
                                 "  deviceDataSections:\n    - {parameters: []}\n"
                                 "    - {parameters: [A], title: {en: Second}, isVisible: return Q;}\n"
                                 "    - {parameters: [A], isVisible: return Q;}\n"),
            (std::vector<std::string>{
                prefix + "JavaScript syntax error(s) in getDeviceImage: [[Line 1 ('return img;'): 'img' is not defined.]]",
                prefix + "kpiDatapoints must include at least 2 parameters",
                prefix + "deviceDataSections must include at least one section with at least one parameter",
                prefix + "Invalid section in device data widget: SectionValidator violation (in section with title "
                         "'Second') \u2013 JavaScript syntax error(s) in isVisible: [[Line 1 ('return Q;'): 'Q' is not defined.]]",
                prefix + "Invalid section in device data widget: SectionValidator violation (in section with title "
                         "'null') \u2013 JavaScript syntax error(s) in isVisible: [[Line 1 ('return Q;'): 'Q' is not defined.]]"}));

  // Identical messages are kept, not merged: A and B both lack getHealthStatus and give the same
  // line twice. An empty section list in the features widget breaks two rules, no section and no
  // parameter in it. The button D needs a data point that deviceProfile() does not contain, and
  // that check comes last.
  EXPECT_EQ(violationsOf("  - {name: D, displayType: Button, buttonAction: DIGITAL_OWNERSHIP, displayTitle: label_A}\n",
                         "deviceHealthWidgetConfiguration:\n  section: {parameters: [A, B]}\n"
                         "deviceEnergyWidgetConfiguration:\n  datapointGroups: [{groupId: g, datapointIds: []}]\n"
                         "deviceFeaturesWidgetConfiguration:\n  sections: []\n"),
            (std::vector<std::string>{
                prefix + "All parameters in HealthWidget need to have getHealthStatus",
                prefix + "All parameters in HealthWidget need to have getHealthStatus",
                prefix + "DatapointGroup in Device Energy Widget must have at least one element in datapoints",
                prefix + "Features Widget must have at least one section",
                prefix + "Features Widget must have at least one parameter in section",
                prefix + "Digital ownership workflow requires datapoint NfcSecurityIdentificationCode to be present in device profile"}));
}

TEST(UiProfileValidation, LongInputHintsAreScannedNotRecursedInto) {
  // Once a stack overflow in a recursive pattern matcher: an external profile can carry any text.
  const std::string name(300'000, 'x');
  // The hint is set in single quotes in the YAML, so the characters $, { and } reach the parser as
  // plain text.
  const auto hint = [](const std::string& en) {
    return "  - {name: H, inputDeviceProperties: [B], inputHint: {en: '" + en + "'}}\n";
  };
  // Without a closing brace this is no reference, so 300,000 characters are scanned and nothing is
  // reported.
  EXPECT_EQ(violationsOf(hint("${" + name)), std::vector<std::string>{});
  // With the brace closed, the whole long name is one reference and has to come back uncut in the
  // message. The known ${A} before it shows that scanning goes on after a match.
  EXPECT_EQ(violationsOf(hint("${A} ${" + name + "}")),
            std::vector<std::string>{"UiProfileValidator violation - reference to unknown display parameter " + name +
                                     " in inputHint for H"});
}

// The code must be reachable both over QV and over EEPROM. The access modes eeprom and qvTunnel
// each cover one way and lack the other, so each gets the message about the missing one.
TEST(UiProfileValidation, DigitalOwnershipNeedsTheSecurityCodeOverBothWays) {
  struct Case {
    PropertyAccessMode mode;
    std::vector<std::string> texts;
  };
  const std::string qv = "UiProfileValidator violation - Digital ownership workflow requires datapoint "
                         "NfcSecurityIdentificationCode to be available over QV in device profile";
  const std::string eeprom = "UiProfileValidator violation - Digital ownership workflow requires datapoint "
                             "NfcSecurityIdentificationCode to be available over EEPROM in device profile";
  // With notOnDevice both ways are missing, and the QV message is expected first.
  const std::vector<Case> cases = {{PropertyAccessMode::both, {}},
                                   {PropertyAccessMode::eeprom, {qv}},
                                   {PropertyAccessMode::qvTunnel, {eeprom}},
                                   {PropertyAccessMode::notOnDevice, {qv, eeprom}}};
  for (const auto& c : cases) {
    auto code = busProperty("NfcSecurityIdentificationCode");
    code.propertyAccessMode = c.mode;
    // Needs its own device profile, because deviceProfile() has no security code and would lead to
    // the message that the data point is absent.
    const auto device = test::deviceProfileOf({busProperty("A"), busProperty("B"), code});
    const auto profile = test::uiProfileOf(
        test::documentWith("parameters:\n  - {name: A}\n  - {name: B}\n"
                           "  - {name: D, displayType: Button, buttonAction: DIGITAL_OWNERSHIP}\n",
                           kDataWidget),
        *device);
    JsHintJavaScriptValidator javaScript(&deliveredJsHint);
    // Has to come before validate(), since the validator is used directly here. The image script
    // of the data widget is part of what gets checked.
    test::runTask(javaScript.init());
    // All four modes share this assertion, so the mode is added to the failure output.
    EXPECT_EQ(test::runTask(UiProfileValidator(profile, javaScript, *device).validate()), c.texts) << toString(c.mode);
  }
}

// Works on names that are still plain text. The device profile is the source for the lookup, and
// its name ends each message.
TEST(UiProfileDtoValidation, NamesOfDataPointsMustExistForTypedParameters) {
  const auto device = deviceProfile();
  // Untyped has no displayType, so its unknown input Nope is not reported. Own has no input list
  // and Q has an empty one; in both cases the parameter's own name is looked up as the input. Gone
  // is listed twice in P but yields one message. Out and Over are reported for the editable P,
  // while the unknown output X of Q, which is not editable, gives none.
  const auto dto = UiProfileDto::fromJson(parseYamlMapping(test::documentWith(
      "parameters:\n"
      "  - {name: Untyped, inputDeviceProperties: [Nope]}\n"
      "  - {name: Own, displayType: Number}\n"
      "  - {name: P, displayType: Enum, inputDeviceProperties: [A, Gone, Gone], outputDeviceProperties: [Out], editable: yes, "
      "overriddenDeviceProperties: [Over]}\n"
      "  - {name: Q, displayType: String, inputDeviceProperties: [], outputDeviceProperties: [X]}\n",
      kDataWidget)));
  JsHintJavaScriptValidator javaScript(&deliveredJsHint);
  // Messages follow the order of the parameters, and within P the order is input, output,
  // overridden property.
  EXPECT_EQ(test::runTask(UiProfileDtoValidator(dto, *device, javaScript).validate()),
            (std::vector<std::string>{
                "InputDeviceProperty Own of DisplayParameter Own does not exist in the Device Profile PROFILE_TEST",
                "InputDeviceProperty Gone of DisplayParameter P does not exist in the Device Profile PROFILE_TEST",
                "OutputDeviceProperty Out of DisplayParameter P does not exist in the Device Profile PROFILE_TEST",
                "OverriddenDeviceProperty Over of DisplayParameter P does not exist in the Device Profile PROFILE_TEST",
                "InputDeviceProperty Q of DisplayParameter Q does not exist in the Device Profile PROFILE_TEST"}));
}

}  // namespace
}  // namespace halvex
