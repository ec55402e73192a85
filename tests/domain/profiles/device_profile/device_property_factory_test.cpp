/*
 * Builds small profiles from short aspect and feature strings, loads them through the text loader
 * and checks the properties that come out. Three outcomes are told apart: a property with the
 * expected fields, an empty result because an invalid point drops the whole profile, and an
 * exception for an unreadable access text. Tables of cases carry a label or message per row, so a
 * failure names its row. The tests share only constants and can run in any order.
 */
#include "domain/profiles/device_profile/device_property_factory.h"

#include <gtest/gtest.h>

#include "domain/profiles/device_profile/device_profile_loader.h"
#include "domain/profiles/profile_exception.h"
#include "profile_xml.h"

namespace halvex {
namespace {

using test::datapointXml;
using test::profileXml;

// Loads under the fixed id P and the assets origin. An empty result means the profile was dropped;
// InvalidProfileException is not caught here, and the malformed access test relies on that.
std::optional<DeviceProfile> load(const std::string& datapoints, const std::string& properties = "") {
  return loadDeviceProfileFromText("P", profileXml(datapoints, properties), DeviceProfileOrigin::assets);
}

// The single data point "X" of a one-point profile, or none when the profile was dropped.
std::optional<DeviceProperty> single(std::initializer_list<std::pair<std::string, std::string>> aspects) {
  auto profile = load(datapointXml("X", aspects));
  if (!profile) return std::nullopt;
  return profile->getDevicePropertyByName("X");
}

const std::pair<std::string, std::string> kDefault{"default", "name=X#access=rw"};
// A point needs this aspect to be loaded at all; without it the loader skips the point instead of
// judging it.
const std::pair<std::string, std::string> kApp{"halvexovrella", "serviceInterface=true"};

TEST(DevicePropertyFactory, SignednessAndLength) {
  struct Case {
    // An initializer_list does not own its elements. Braced directly inside the cases array, the
    // backing arrays live as long as that array; filling a Case from a list made elsewhere could
    // leave it dangling.
    std::initializer_list<std::pair<std::string, std::string>> aspects;
    std::optional<std::pair<bool, int64_t>> signedAndBytes;
    const char* what;
  };
  // Rows called dummy have no device access, so an int's width follows from its restriction:
  // [-5,5] fits one signed byte, [0,65535] needs two unsigned ones. Text and real give 256 and 8,
  // while a bool, or an int without a usable restriction, drops the profile. In the pool rows
  // param-range sets the width as last minus first plus one, so [3,6] is 4 bytes, and the
  // restriction decides just the sign. With byteconversion, signed must be present and is compared
  // with its case.
  const Case cases[] = {
      {{{"default", "name=X#access=rw#basetype=int#restriction=[-5,5]"}, kApp}, std::pair{true, 1}, "dummy [-5,5]"},
      {{{"default", "name=X#access=rw#basetype=int#restriction=[0,255]"}, kApp}, std::pair{false, 1}, "dummy [0,255]"},
      {{{"default", "name=X#access=rw#basetype=int#restriction=[0,65535]"}, kApp}, std::pair{false, 2}, "dummy [0,65535]"},
      {{{"default", "name=X#access=rw#basetype=int#restriction=int16"}, kApp}, std::pair{true, 2}, "dummy int16"},
      {{{"default", "name=X#access=rw#basetype=int#restriction=uint32"}, kApp}, std::pair{false, 4}, "dummy uint32"},
      {{{"default", "name=X#access=rw#basetype=int"}, kApp}, std::nullopt, "dummy int without restriction"},
      {{{"default", "name=X#access=rw#basetype=bool"}, kApp}, std::nullopt, "dummy bool"},
      {{{"default", "name=X#access=rw#basetype=int#restriction=percent"}, kApp}, std::nullopt, "dummy odd restriction"},
      {{{"default", "name=X#access=rw#basetype=text"}, kApp}, std::pair{false, 256}, "dummy text"},
      {{{"default", "name=X#access=rw#basetype=real"}, kApp}, std::pair{false, 8}, "dummy real"},
      // Device data points: the range sign counts, so -1 never reads back as 255.
      {{{"default", "name=X#access=rw#basetype=int#restriction=[-5,5]"}, kApp, {"qvslavepoolaccess", "pool-id=1#param-range=[0,1]"}},
       std::pair{true, 2}, "pool [-5,5]"},
      {{{"default", "name=X#access=rw#basetype=int#restriction=[0,5]"}, kApp, {"qvslavepoolaccess", "pool-id=1#param-range=[0,1]"}},
       std::pair{false, 2}, "pool [0,5]"},
      {{{"default", "name=X#access=rw#basetype=int"}, kApp, {"qvslavepoolaccess", "pool-id=1#param-range=[0,3]"}},
       std::pair{true, 4}, "pool without restriction"},
      {{kDefault, {"byteconversion", "basetype=int#signed=true"}, kApp, {"qvslavepoolaccess", "pool-id=1#param-range=[3,6]"}},
       std::pair{true, 4}, "byteconversion signed"},
      {{kDefault, {"byteconversion", "basetype=int#signed=TRUE"}, kApp, {"qvslavepoolaccess", "pool-id=1#param-range=[3,6]"}},
       std::pair{false, 4}, "signed other case"},
      {{kDefault, {"byteconversion", "basetype=int"}, kApp, {"qvslavepoolaccess", "pool-id=1#param-range=[3,6]"}},
       std::nullopt, "byteconversion without signed"},
  };
  for (const auto& c : cases) {
    const auto p = single(c.aspects);
    // A mismatch ends the test here, so the expected pair below is read only when both sides hold
    // a value.
    ASSERT_EQ(p.has_value(), c.signedAndBytes.has_value()) << c.what;
    if (p) {
      EXPECT_EQ(p->isSigned, c.signedAndBytes->first) << c.what;
      EXPECT_EQ(p->numberOfBytes, c.signedAndBytes->second) << c.what;
    }
  }
}

TEST(DevicePropertyFactory, AspectsAreSearchedInTheirOrder) {
  // Name only under the program's aspect, base type only under "default".
  auto p = single({{"default", "access=r#basetype=real"}, {"halvexovrella", "name=X"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, PropertyType::real);
  // byteconversion's base type wins for the value, the cloud reads only "default".
  p = single({{"default", "name=X#access=r#basetype=text"}, {"byteconversion", "basetype=int#signed=false"}, kApp,
              {"qvslavepoolaccess", "pool-id=7#param-range=[0,1]"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, PropertyType::integer);
  EXPECT_EQ(p->cloudUploadType, BaseType::text);
  // Only the first aspectvalues element of an aspect is read.
  auto profile = load(
      "<datapoint id=\"X\"><aspectvalues aspect=\"default\"><aspectvalue feature=\"name\">X</aspectvalue>"
      "<aspectvalue feature=\"access\">r</aspectvalue><aspectvalue feature=\"basetype\">real</aspectvalue></aspectvalues>"
      "<aspectvalues aspect=\"halvexovrella\"/><aspectvalues aspect=\"halvexovrella\">"
      "<aspectvalue feature=\"sampleValue\">5</aspectvalue></aspectvalues></datapoint>");
  ASSERT_TRUE(profile);
  // The empty first element hides the second one with its sampleValue of 5, so the real keeps the
  // 0.0 it gets without a sample.
  EXPECT_EQ(profile->getDevicePropertyByName("X")->defaultValue, DevicePropertyValue(NumberPropertyValue{0.0}));
}

TEST(DevicePropertyFactory, BusOperationsAndTheirRanges) {
  auto p = single({kDefault, {"byteconversion", "basetype=int#signed=false"}, {"halvexovrella", "serviceInterface=true#serviceInterfaceAccess= rw "},
                   {"qvslavedevice", "read-command-id=Get#read-command-code=0x20#read-param-range=[2,5]#read-param-template=[1,2]#"
                                     "write-command-id=Set#write-command-code=33#write-param-range=[1,4]#str-encoding=latin1"}});
  ASSERT_TRUE(p);
  // Both ranges include their ends: [2,5] gives 5 - 2 + 1 = 4 bytes from offset 2, and [1,4] gives
  // 4 bytes from offset 1. With no EEPROM aspect, the property's width comes from the bus range.
  EXPECT_EQ(p->numberOfBytes, 4);
  EXPECT_EQ(p->readOperation->opCode, 0x20);
  EXPECT_EQ(p->readOperation->startResponseParameterBytes, 2);
  EXPECT_EQ(p->readOperation->lengthResponseParameterBytes, 4);
  EXPECT_EQ(p->readOperation->parameterTemplate, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(p->writeOperation->startRequestParameterBytes, 1);
  EXPECT_EQ(p->writeOperation->lengthRequestParameterBytes, 4);
  EXPECT_EQ(p->writeOperation->stringEncoding, "latin1");
  // Bus operations without EEPROM access make a pure tunnel property: the default access is
  // notAvailable despite access=rw, and access is granted per physical channel instead. The blanks
  // around rw in serviceInterfaceAccess do no harm.
  EXPECT_EQ(p->propertyAccessMode, PropertyAccessMode::qvTunnel);
  EXPECT_EQ(p->defaultAccessMode, AccessMode::notAvailable);
  EXPECT_EQ(p->getQvBusAccessMode(PhysicalChannel::servicePlug), AccessMode::availableReadWrite);

  // These broken operations drop the profile without an exception. An op code needs its id and
  // must be an integer, a range takes two bounds, not three, and a template may not have an empty
  // element.
  const std::pair<const char*, const char*> rejected[] = {
      {"read-command-code=5#read-param-range=[0,1]", "code without id"},
      {"read-command-id=Get#read-command-code=x", "op code not an integer"},
      {"read-command-id=Get#read-command-code=5#read-param-range=[0,1,2]", "bad range"},
      {"read-command-id=Get#read-command-code=5#read-param-template=[1,,2]", "bad template"},
  };
  for (const auto& [features, what] : rejected)
    EXPECT_FALSE(single({kDefault, {"byteconversion", "basetype=int#signed=false"}, kApp, {"qvslavedevice", features}}))
        << what;
  // Bus and EEPROM lengths must agree.
  EXPECT_FALSE(single({kDefault, {"byteconversion", "basetype=int#signed=false"}, kApp,
                       {"qvslavedevice", "read-command-id=Get#read-command-code=5#read-param-range=[0,3]"},
                       {"eepromAccess", "eepromOffset=4#numberOfBytes=2"}}));
  // Range [0,1] is 2 bytes and matches numberOfBytes=2, so this point loads; in the case before,
  // [0,3] is 4 bytes against 2. An unreadable address is tolerated, unlike an unreadable op code
  // or range.
  p = single({kDefault, {"byteconversion", "basetype=int#signed=false"}, kApp,
              {"qvslavedevice", "read-command-id=Get#read-command-code=5#read-param-range=[0,1]#address=zz"},
              {"eepromAccess", "eepromOffset=4#numberOfBytes=2#dataBlockIndex=3"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->propertyAccessMode, PropertyAccessMode::both);
  EXPECT_EQ(p->readOperation->address, std::nullopt) << "an unreadable address is left empty";
  EXPECT_EQ(p->dataBlockIndex, 3);
  EXPECT_EQ(p->defaultAccessMode, AccessMode::availableReadWrite);
}

TEST(DevicePropertyFactory, RejectedDataPointDropsTheWholeProfile) {
  const std::string good = datapointXml("Good", {{"default", "name=Good#access=r#basetype=real"}, kApp});
  // The good point is valid by itself, so a failed load must come from the second one. Range texts
  // are matched strictly, as the blank in [0, 1] shows. The last row is a valid control: it proves
  // that two points do load together, and that an empty program aspect and a repeated default
  // aspect are accepted.
  const std::pair<std::string, const char*> bad[] = {
      {datapointXml("Bad", {{"default", "name=Bad#access=r#basetype=float"}, kApp}), "unknown base type"},
      {datapointXml("Bad", {{"default", "access=r#basetype=real"}, kApp}), "no name"},
      {datapointXml("Bad", {{"default", "name=Bad#access=r#basetype=real"}, {"halvexovrella", "sampleValue=abc"}}), "bad sample"},
      {datapointXml("Bad", {{"default", "name=Bad#access=r#basetype=text#format=application/vnd.halvex.serialnumber"},
                            {"halvexovrella", "sampleValue=12-34"}}), "bad serial"},
      {datapointXml("Bad", {{"default", "name=Bad#access=r#basetype=int#restriction=[0,9]#format=application/vnd.halvex.fixpt;offset=0;dp=1"}, kApp}),
       "fixpoint without scaling"},
      {datapointXml("Bad", {{"default", "name=Bad#access=r#basetype=real"}, {"halvexovrella", "nfcChipSilenceTriggerValue=x"}}),
       "silence trigger"},
      {datapointXml("Bad", {kDefault, {"byteconversion", "basetype=int#signed=false"}, kApp, {"qvslavepoolaccess", "param-range=[0,1]"}}),
       "no pool id"},
      {datapointXml("Bad", {kDefault, {"byteconversion", "basetype=int#signed=false"}, kApp, {"qvslavepoolaccess", "pool-id=1#param-range=[0, 1]"}}),
       "pool range with blank"},
      {datapointXml("Bad", {kDefault, {"byteconversion", "basetype=int#signed=false"}, kApp, {"eepromAccess", "numberOfBytes=2"}}),
       "no eeprom offset"},
      {datapointXml("Bad", {{"default", "name=Bad#access=r#basetype=int#restriction=[0,9]"}, {"halvexovrella", ""}, {"default", ""}}),
       "nothing wrong: control"},
  };
  for (const auto& [xml, what] : bad) {
    // The label decides the expectation: a row whose text begins with "nothing" must load, so a
    // label for a new failure must not start with that word.
    const bool control = std::string(what).starts_with("nothing");
    EXPECT_EQ(load(good + xml).has_value(), control) << what;
  }
  // A data point without the program's aspect is skipped, not rejected.
  auto profile = load(good + datapointXml("Other", {{"default", "name=Other#basetype=float"}}));
  // Other has an unknown base type and no access, either of which would be an error in a loaded
  // point, so the test for the program's aspect has to come before those checks.
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->propertyNames(), std::vector<std::string>{"Good"});
}

// Access texts do not follow the drop rule: the load throws, so a caller of the loader has to deal
// with both an empty result and an exception.
TEST(DevicePropertyFactory, MalformedAccessTextsRaise) {
  struct Case {
    std::string xml;
    const char* message;
  };
  // A long word, a padded rw and a missing feature give one message that names the point. The NFC
  // row reports the offending text instead, and needs nfcPowered=true, because the access text is
  // read only for an available channel.
  const Case cases[] = {
      {datapointXml("X", {{"default", "name=X#access=read#basetype=real"}, kApp}),
       "Invalid access value for datapoint X."},
      {datapointXml("X", {{"default", "name=X#access= rw #basetype=real"}, kApp}), "Invalid access value for datapoint X."},
      {datapointXml("X", {{"default", "name=X#basetype=real"}, kApp}), "Invalid access value for datapoint X."},
      {datapointXml("X", {{"default", "name=X#access=r#basetype=real"}, {"halvexovrella", "nfcPowered=true#nfcAccess=write"}}),
       "Invalid access value write"},
  };
  for (const auto& c : cases) {
    try {
      load(c.xml);
      ADD_FAILURE() << c.message;
    } catch (const InvalidProfileException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // An unavailable channel's access text is not read.
  EXPECT_TRUE(load(datapointXml("X", {{"default", "name=X#access=r#basetype=real"}, {"halvexovrella", "nfcAccess=write"}})));
}

TEST(DevicePropertyFactory, CloudParametersAndIdentifiers) {
  // B lacks the default aspect and C switches sending off, so neither goes to the cloud; A is held
  // back too, while D is sent. Ids and names differ, which shows what the property identifier is
  // built from.
  const std::string points = datapointXml("A", {{"default", "name=NfcChipIdentification#access=r#basetype=text"}, kApp}) +
                             datapointXml("B", {{"halvexovrella", "name=NoDefaultAspect#basetype=real#access=r"}}) +
                             datapointXml("C", {{"default", "name=Quiet#access=r#basetype=real#privacy=true"},
                                                {"halvexovrella", "sendToCloud=false"}}) +
                             datapointXml("D", {{"default", "name=Loud#access=r#basetype=real"}, kApp});
  auto legacy = load(points);
  ASSERT_TRUE(legacy);
  EXPECT_FALSE(legacy->getDevicePropertyByName("NfcChipIdentification")->sendToCloud);
  EXPECT_FALSE(legacy->getDevicePropertyByName("NoDefaultAspect")->sendToCloud);
  EXPECT_FALSE(legacy->getDevicePropertyByName("Quiet")->sendToCloud);
  EXPECT_TRUE(legacy->getDevicePropertyByName("Quiet")->privacy);
  EXPECT_TRUE(legacy->getDevicePropertyByName("Loud")->sendToCloud);
  // Built from the data point id D with the prefix "Main.", not from the name Loud.
  EXPECT_EQ(legacy->getDevicePropertyByName("Loud")->devicePropertyId, (DevicePropertyId{"D", "Main.D"}));

  // The lower-case false switches the legacy identifier off and so removes the prefix. A missing
  // property and the text False both leave it on.
  const std::pair<const char*, bool> flags[] = {
      {"", true}, {"<property key=\"UseLegacyDataProfile1Identifier\">False</property>", true},
      {"<property key=\"UseLegacyDataProfile1Identifier\">false</property>", false}};
  for (const auto& [property, expected] : flags) {
    auto profile = load(points, property);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->useLegacyDataProfile1Identifier(), expected) << property;
    EXPECT_EQ(profile->getDevicePropertyByName("Loud")->devicePropertyId.qualifiedId, expected ? "Main.D" : "D");
  }
}

}  // namespace
}  // namespace halvex
