/*
 * Checks the configuration read from a device: an ordered map from properties to values, together
 * with metadata, profile, channel, creation time and correlation id. Operations that derive a
 * copy, such as updateProperties, whereProperty and updateMetadata, keep time and correlation id,
 * while construction and merge take new ones. Time comes from a replaceable clock, so tests
 * install a ManualClock before they build a configuration and advance it to reveal a second
 * reading. Properties are found by name, and the remaining tests cover look-ups, equality, text
 * form and the split into brokered slaves.
 */
#include "domain/workflows/device_configuration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/async/clock.h"

namespace halvex {
namespace {

DeviceProperty named(const std::string& name) { return DeviceProperty{.name = name}; }

TEST(DeviceConfiguration, CopiesKeepIdentityAndOnlyUpdatePresentValues) {
  auto profile = std::make_shared<DeviceProfile>("P", std::vector<DeviceProperty>{named("A"), named("B")}, true,
                                                 std::vector<BrokeredSlave>{}, DeviceProfileOrigin::assets,
                                                 DataProfile{"dp", "1"});
  auto metadata = std::make_shared<DeviceMetadata>("Type/X", SerialNumber::fromString("12345-67890-123-456"), true,
                                                   DeviceProfileOrigin::assets);
  const DeviceConfiguration config(metadata, profile, PhysicalChannel::servicePlug,
                                   {{named("A"), NumberPropertyValue{1}}, {named("B"), StringPropertyValue{"b"}}});
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test.
  EXPECT_EQ(config.correlationId().value().rfind("CORVAN:", 0), 0u);
  // The same metadata, profile and channel still give another id, because it belongs to the
  // constructed object and not to its content.
  EXPECT_NE(config.correlationId(),
            DeviceConfiguration(metadata, profile, PhysicalChannel::servicePlug, {}).correlationId());

  // B is present and takes its new value, C is unknown to the configuration and is dropped, and A
  // keeps both its value and its first place.
  const auto updated =
      config.updateProperties({{named("B"), StringPropertyValue{"new"}}, {named("C"), NumberPropertyValue{3}}});
  EXPECT_EQ(updated.getValue(named("A")), DevicePropertyValue(NumberPropertyValue{1}));
  EXPECT_EQ(updated.getValue(named("B")), DevicePropertyValue(StringPropertyValue{"new"}));
  EXPECT_EQ(updated.getValue(named("C")), std::nullopt);
  EXPECT_EQ(updated.propertyToValue().keys().front().name, "A");
  EXPECT_EQ(updated.correlationId(), config.correlationId());
  EXPECT_EQ(updated.creationTime(), config.creationTime());
  // These are shared pointers, so equality here means the copy refers to the same metadata and
  // profile objects.
  EXPECT_EQ(updated.metadata(), metadata);
  EXPECT_EQ(updated.deviceProfile(), profile);
  EXPECT_EQ(updated.physicalChannel(), PhysicalChannel::servicePlug);

  // Unlike updateProperties, this call replaces the whole map, so an empty argument empties the
  // configuration instead of leaving it as it was.
  const auto replaced = config.copyWithNewPropertyToValue({});
  EXPECT_TRUE(replaced.propertyToValue().empty());
  EXPECT_EQ(replaced.correlationId(), config.correlationId());
  // The slash is removed from the type because in a file name it would act as a path separator.
  EXPECT_EQ(metadata->deviceTypeForFileName(), "TypeX");
}

TEST(DeviceConfiguration, CreationTimeComesFromTheClock) {
  ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
  // The override must exist before the configuration is built, since the time is taken during
  // construction. The clock is declared first and so outlives the override, which is destroyed
  // before it.
  ScopedClockOverride override(clock);
  // Metadata and profile may both be null; construction and creationTime work without them.
  const DeviceConfiguration config(nullptr, nullptr, PhysicalChannel::nfc, {});
  EXPECT_EQ(config.creationTime(), std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
}

TEST(DeviceProfile, DuplicateNamesKeepTheFirstPositionAndTheLaterProperty) {
  DeviceProperty later = named("A");
  later.numberOfBytes = 4;
  // The name A comes twice. The list of names keeps it in front of B, while the look-up returns
  // the later object, recognisable by its 4 bytes.
  const DeviceProfile profile("P", {named("A"), named("B"), later}, false, {}, DeviceProfileOrigin::externalStorage,
                              {"id", "2"});
  EXPECT_EQ(profile.propertyNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(profile.getDevicePropertyByName("A")->numberOfBytes, 4);
  EXPECT_EQ(profile.getDevicePropertyByName("Z"), std::nullopt);
  // Properties appear by name alone in this text, so the 4 bytes of A leave no trace in it.
  EXPECT_EQ(profile.toString(), "DeviceProfile{_nameToPropertyMap: {A: DeviceProperty{name: A}, B: DeviceProperty{name: B}}}");
  EXPECT_EQ(profile.dataProfile().toString(), "id/2");
}

DevicePropertyValue number(double v) { return NumberPropertyValue{v}; }
DevicePropertyValue text(std::string v) { return StringPropertyValue{std::move(v)}; }

// Type and serial are fixed, and the optional parts default to absent. This lets the
// updateMetadata test compare metadata that has a firmware, chip or security code with metadata
// that lacks it.
DeviceMetadataPtr metadataOf(std::optional<FirmwareVersion> firmware, std::optional<std::string> chip = std::nullopt,
                             std::optional<std::string> sic = std::nullopt) {
  return std::make_shared<DeviceMetadata>("NEW-TYPE", SerialNumber::fromString("22222-33333-444-555"), true,
                                          DeviceProfileOrigin::assets, std::nullopt, firmware, chip, sic);
}

// Metadata may be left null because most look-ups and copies work on the values alone.
DeviceConfiguration configurationOf(PropertyToValueMap values, DeviceMetadataPtr metadata = nullptr) {
  return DeviceConfiguration(std::move(metadata), nullptr, PhysicalChannel::nfc, std::move(values));
}

// Returns the names in the configuration's own order, so comparing the result checks position as
// well as presence.
std::vector<std::string> namesOf(const DeviceConfiguration& configuration) {
  std::vector<std::string> names;
  for (const auto& property : configuration.properties()) names.push_back(property.name);
  return names;
}

TEST(DeviceConfiguration, CopiesKeepTimeAndCorrelationWhileMergeMakesANewOne) {
  ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(10)));
  ScopedClockOverride override(clock);
  const auto config = configurationOf({{named("P"), number(1)}, {named("Q"), number(2)}});
  // From here on a fresh clock reading would give 15 seconds. A copy that still says 10 has
  // therefore taken its time over from the original.
  clock.advance(std::chrono::seconds(5));

  const auto same = config.updateProperties({});
  EXPECT_EQ(same, config);
  EXPECT_EQ(same.correlationId(), config.correlationId());
  EXPECT_EQ(same.creationTime(), config.creationTime());

  DeviceProperty otherObject = named("Q");
  otherObject.numberOfBytes = 7;  // another object of the same name
  // Q is matched by name although the key object differs in numberOfBytes, and it stays in second
  // place. R has no entry to update and is not added.
  const auto replaced = config.updateProperties({{otherObject, number(9)}, {named("R"), number(4)}});
  EXPECT_EQ(replaced.getValueByPropertyName("Q"), number(9));
  EXPECT_EQ(namesOf(replaced), (std::vector<std::string>{"P", "Q"}));

  // Filtering also yields a copy of the same reading, so the correlation id survives the removal
  // of P.
  const auto only = config.whereProperty([](const DeviceProperty& p) { return p.name != "P"; });
  EXPECT_EQ(namesOf(only), std::vector<std::string>{"Q"});
  EXPECT_EQ(only.correlationId(), config.correlationId());

  // On a shared name the second map wins: Q becomes 3 instead of 2 but keeps its place from the
  // first map, and R is appended. In contrast to updateProperties, new names are accepted, and the
  // result counts as a new configuration with time 10 + 5 = 15.
  const auto merged = DeviceConfiguration::merge(nullptr, nullptr, PhysicalChannel::r4,
                                                 {{named("P"), number(1)}, {named("Q"), number(2)}},
                                                 {{named("Q"), number(3)}, {named("R"), number(4)}});
  EXPECT_EQ(namesOf(merged), (std::vector<std::string>{"P", "Q", "R"}));
  EXPECT_EQ(merged.getValueByPropertyName("Q"), number(3));
  EXPECT_NE(merged.correlationId(), config.correlationId());
  EXPECT_EQ(merged.creationTime(), std::chrono::system_clock::time_point(std::chrono::seconds(15)));
  EXPECT_EQ(merged.physicalChannel(), PhysicalChannel::r4);
}

TEST(DeviceConfiguration, EqualityComparesTheValueMapsOnly) {
  struct Case {
    const char* what;
    PropertyToValueMap a, b;
    bool equal;
  };
  // The rows cover the ways a comparison can go wrong: a surplus entry on either side, values
  // compared by their text, and equal counts hiding different names. In that last row both maps
  // have one entry of value 1, so checking sizes and values without the key would call them equal.
  const std::vector<Case> cases = {
      {"same entries in another order", {{named("A"), number(1)}, {named("B"), text("x")}},
       {{named("B"), text("x")}, {named("A"), number(1)}}, true},
      {"one entry more on the right", {{named("A"), number(1)}}, {{named("A"), number(1)}, {named("B"), number(2)}}, false},
      {"one entry more on the left", {{named("A"), number(1)}, {named("B"), number(2)}}, {{named("A"), number(1)}}, false},
      {"a number and a text of the same text form", {{named("A"), number(1.0)}}, {{named("A"), text("1.0")}}, false},
      {"a data point the other lacks, counts agreeing", {{named("A"), number(1)}}, {{named("B"), number(1)}}, false},
      {"two empty maps", {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Different metadata, channel and correlation ids on the two sides.
    const DeviceConfiguration left(metadataOf(std::nullopt), nullptr, PhysicalChannel::nfc, c.a);
    const DeviceConfiguration right(nullptr, nullptr, PhysicalChannel::servicePlug, c.b);
    EXPECT_EQ(left == right, c.equal);
    // The static helper works on the bare maps and has to agree with the operator in each row.
    EXPECT_EQ(DevicePropertyToValueExtension::equals(c.a, c.b), c.equal);
  }
}

TEST(DeviceConfiguration, LookUpsByName) {
  DeviceProperty versioned = named("SWMain");
  // Two properties share the key main on purpose. In the resulting version map the one further
  // back wins, so the text "later" replaces the firmware-like value; the order of the entries
  // below therefore matters.
  versioned.softwareModuleVersionKey = "main";
  DeviceProperty alsoMain = named("SWMainCopy");
  alsoMain.softwareModuleVersionKey = "main";
  DeviceProperty radio = named("SWRadio");
  radio.softwareModuleVersionKey = "radio";
  const auto config = configurationOf({{named("DeviceType"), text("T")},
                                       {named("Negative"), number(-2.9)},
                                       {named("Positive"), number(12.7)},
                                       {versioned, text("1 V02.03-0004")},
                                       {radio, number(3)},
                                       {alsoMain, text("later")},
                                       {named("NotANumber"), number(std::nan(""))}});
  EXPECT_EQ(config.getValueByPropertyName("DeviceType"), text("T"));
  // Names are case-sensitive; a different spelling counts as missing.
  EXPECT_EQ(config.getValueByPropertyName("devicetype"), std::nullopt);
  EXPECT_EQ(config.getPropertyByName("SWMain")->softwareModuleVersionKey, "main");
  EXPECT_EQ(config.getPropertyByName("Missing"), std::nullopt);
  // The fraction is cut off towards zero: -2.9 gives -2, where rounding down would give -3, and
  // 12.7 gives 12.
  EXPECT_EQ(config.getIntByName("Negative"), -2);
  EXPECT_EQ(config.getIntByName("Positive"), 12);
  EXPECT_EQ(DevicePropertyToValueExtension::getIntByName(config.propertyToValue(), "Negative"), -2);
  // A missing entry, a text value and NaN all raise the same kind of error. NaN needs its own
  // check, because converting it to an integer is undefined in C++.
  for (const char* failing : {"Missing", "DeviceType", "NotANumber"}) {
    SCOPED_TRACE(failing);
    EXPECT_THROW(config.getIntByName(failing), std::logic_error);
  }
  EXPECT_EQ(config.getStringByName("DeviceType"), "T");
  // A number is not turned into text here, although softwareModuleVersions does so and reports 3
  // as "3.0".
  EXPECT_THROW(config.getStringByName("Positive"), std::logic_error);
  EXPECT_THROW(config.getStringByName("Missing"), std::logic_error);
  EXPECT_EQ(config.softwareModuleVersions(),
            (std::map<std::string, std::string>{{"main", "later"}, {"radio", "3.0"}}));
  // The count is asserted before indexing, so a shorter list stops the test instead of being read
  // past its end.
  ASSERT_EQ(config.propertyValuePairs().size(), 7u);
  EXPECT_EQ(config.propertyValuePairs()[1].second, number(-2.9));
}

TEST(DeviceConfiguration, TextFormListsEntriesWithoutTheTagIdentifications) {
  // When both entries are left out, the result is an empty string without a stray line break.
  EXPECT_EQ(configurationOf({{named("NfcChipIdentification"), text("C")},
                             {named("NfcSecurityIdentificationCode"), text("S")}})
                .toString(),
            "");
  // Lines are joined by a break with none after the last, and skipping the chip entry in the
  // middle leaves no blank line. The number 1 is written as 1.0.
  EXPECT_EQ(configurationOf({{named("A"), number(1)},
                             {named("NfcChipIdentification"), text("C")},
                             {named("B"), text("b")},
                             {named("S"), SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-045")}}})
                .toString(),
            "A: 1.0\nB: b\nS: 01234-05678-123-045");
}

TEST(DeviceConfiguration, UpdateMetadataRewritesTheIdentityDataPoints) {
  const auto firmware = FirmwareVersion::fromString("1 V02.03-0004");
  struct Case {
    const char* name;
    DevicePropertyValue before;
    DeviceMetadataPtr metadata;
    DevicePropertyValue after;
  };
  // The first metadata has firmware, chip and security code; the second has just type and serial.
  // Together they separate replacing a value from keeping the old one.
  const auto full = metadataOf(firmware, "CHIP", "SIC");
  const auto bare = metadataOf(std::nullopt);
  // Type and serial entries take the metadata's value whatever kind of value stood there. Where
  // the metadata lacks a firmware or chip, the old value stays but becomes text, so 5 turns into
  // "5.0" and 7 into "7.0". Names outside the known set, including deviceType with a small d, keep
  // their value and its kind.
  const std::vector<Case> cases = {
      {"DeviceType", number(5), full, text("NEW-TYPE")},
      {"HalvexString", text("old"), bare, text("NEW-TYPE")},
      {"DeviceHalvexString", text("old"), bare, text("NEW-TYPE")},
      {"DeviceTypeCode", number(1), bare, text("NEW-TYPE")},
      {"DeviceQvSerialNumber", text("old"), bare, SerialNumberPropertyValue{SerialNumber::fromString("22222-33333-444-555")}},
      {"Firmware", text("0 V01.00-0001"), full, text("1 V02.03-0004")},
      {"Firmware", text("0 V01.00-0001"), bare, text("0 V01.00-0001")},
      {"SWMain", number(5), bare, text("5.0")},
      {"DeviceSoftwareVersion", number(5), full, text("1 V02.03-0004")},
      {"SoftwareVersion", text("x"), full, text("1 V02.03-0004")},
      {"NfcChipIdentification", text("old"), full, text("CHIP")},
      {"NfcChipIdentification", number(7), bare, text("7.0")},
      {"NfcSecurityIdentificationCode", text("old"), full, text("SIC")},
      {"NfcSecurityIdentificationCode", text("old"), bare, text("old")},
      {"DeviceName", number(5), full, number(5)},
      {"deviceType", number(5), full, number(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + toString(c.after));
    ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1)));
    ScopedClockOverride override(clock);
    // The neighbours on both sides make a change of position visible: an entry removed and added
    // again would end up behind After.
    const auto config = configurationOf({{named("Before"), number(0)}, {named(c.name), c.before}, {named("After"), number(0)}});
    clock.advance(std::chrono::seconds(1));
    const auto updated = config.updateMetadata(c.metadata);
    EXPECT_EQ(updated.getValueByPropertyName(c.name), c.after);
    EXPECT_EQ(namesOf(updated), (std::vector<std::string>{"Before", c.name, "After"}));
    EXPECT_EQ(updated.metadata(), c.metadata);
    EXPECT_EQ(updated.correlationId(), config.correlationId());
    EXPECT_EQ(updated.creationTime(), config.creationTime());
  }
}

TEST(DeviceConfiguration, BrokeredSlavesTakeTheirSerialAndTheirReadValues) {
  // The meter lists M2 before M1 and also M3, which is not read below. The second slave has
  // neither a serial nor a value in the configuration.
  BrokeredSlave meter{BrokeredSlave::Kind::midSensor, {"meter", "1"}, named("MeterSerial"), {named("M2"), named("M1"), named("M3")}};
  BrokeredSlave silent{BrokeredSlave::Kind::generic, {"other", "1"}, named("OtherSerial"), {named("O1")}};
  const DevicePropertyValue serial = SerialNumberPropertyValue{SerialNumber::fromString("12345-67890-123-456")};
  const auto config = configurationOf({{named("M1"), number(1)}, {named("MeterSerial"), serial},
                                       {named("M2"), number(2)}, {named("Own"), number(0)}});
  // The result has one configuration for each slave passed in, in the same order, even when
  // nothing was read for it. Such a slave has no serial and an empty map, so callers must check
  // the serial before using it.
  const auto slaves = config.getBrokeredSlaveConfigurations({meter, silent});
  ASSERT_EQ(slaves.size(), 2u);
  EXPECT_EQ(slaves[0].serialNumber(), serial);
  std::vector<std::string> order;
  for (const auto& [property, value] : slaves[0].propertyToValue()) order.push_back(property.name);
  // The order follows the slave's own list, not the configuration, where M1 comes first. M3 is
  // missing because it was not read, Own because the slave does not list it, and the serial
  // because it is returned separately.
  EXPECT_EQ(order, (std::vector<std::string>{"M2", "M1"}));
  EXPECT_EQ(slaves[1].serialNumber(), std::nullopt);
  EXPECT_TRUE(slaves[1].propertyToValue().empty());
}

}  // namespace
}  // namespace halvex
