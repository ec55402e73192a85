/*
 * Checks the rules for device profiles by spoiling a valid one. ProfileDraft holds the parts of a
 * profile as plain data; a case changes the draft, and violations() then builds the profile and
 * runs the validator on it. The resulting list is compared whole, so a change that broke a second
 * rule by accident would fail the case too. For that reason the cases set up more than the rule
 * under test needs, such as distinct keys or a certain access mode. The last test fixes the order
 * between texts about the profile and texts about single data points.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/profiles/validation/device_profile_validator.h"

namespace halvex {
namespace {

const std::string kKplName = "PROFILE_DDV_01_000001";
// Stands in for the real device category lookup, which the validator takes as a function. Only
// this exact name counts as the actuator family.
bool isKpl(const std::string& name) { return name == kKplName; }

// Integers get an EEPROM address and one byte unless told otherwise. Callers choose an offset
// outside those the draft already uses.
DeviceProperty eepromInteger(std::string name, int64_t offset, int64_t bytes = 1) {
  return {.name = std::move(name), .type = PropertyType::integer, .propertyAccessMode = PropertyAccessMode::eeprom,
          .eepromOffset = offset, .numberOfBytes = bytes};
}

// Leaves the EEPROM offset unset even in eeprom mode. Cases about addresses have to set one
// themselves.
DeviceProperty text(std::string name, PropertyAccessMode mode = PropertyAccessMode::eeprom, int64_t bytes = 8) {
  return {.name = std::move(name), .type = PropertyType::string, .propertyAccessMode = mode, .numberOfBytes = bytes};
}

// Without an address the operation is fine for codes such as 40 and 41, but not for 1 and 2, as
// the peek and poke case shows.
QvOperation op(int64_t code, std::optional<int64_t> address = std::nullopt) {
  return {.symbolicName = "QV_" + std::to_string(code), .opCode = code, .address = address};
}

// Read and write access over the service plug alone. This does not trigger the "available over USB
// but not over NFC" text, so cases can use it to test the command rules in isolation.
const QvBusAccessModes kPlugReadWrite{.servicePlugAccessMode = AccessMode::availableReadWrite};

// A valid profile of the non-legacy kind; each case spoils it in one way.
struct ProfileDraft {
  std::string name = "PROFILE_TEST";
  bool legacy = false;
  // These four are what a non-legacy profile is tested to need. Their bytes lie side by side
  // without overlap: 0 to 1, 2 to 8, 9 and 10. Cases that add integers start at 20 or 30, clear of
  // this range.
  std::vector<DeviceProperty> properties = {
      eepromInteger("NfcMobileAppWriteSequenceNumber", 0, 2),
      {.name = "DeviceQvSerialNumber", .type = PropertyType::serial, .propertyAccessMode = PropertyAccessMode::eeprom,
       .eepromOffset = 2, .numberOfBytes = 7},
      eepromInteger("CollectiveMasterDeviceErrorStatus", 9),
      eepromInteger("NfcDevicePoweredState", 10),
  };

  // The reference points into the vector, so it must not be used after a push_back or a removal. A
  // name that is not in the draft throws, which makes a misspelt case fail loudly.
  DeviceProperty& get(const std::string& n) {
    for (auto& p : properties)
      if (p.name == n) return p;
    throw std::logic_error(n);
  }
  // Unlike get, a name that is not found is passed over silently.
  void remove(const std::string& n) {
    std::erase_if(properties, [&](const DeviceProperty& p) { return p.name == n; });
  }
  // Builds a new profile from the present state of the draft at each call and leaves the draft as
  // it is. The origin is external storage, the kind of profile a user could supply.
  std::vector<std::string> violations() const {
    DeviceProfile profile(name, properties, legacy, {}, DeviceProfileOrigin::externalStorage, DataProfile{"Test", "1"});
    return ProfileValidator::validateDeviceProfile(profile, isKpl);
  }
};

// Texts about the profile as a whole and texts about one data point have different openings; the
// second kind also ends with the name of the data point.
std::string profileViolation(const std::string& t) { return "DeviceProfile violation - " + t; }
std::string propertyViolation(const std::string& t, const std::string& name) {
  return "DevicePropertyValidator violation - " + t + " (in device property " + name + ")";
}

// The baseline for the cases below: without it, an unexpected text could come from the draft and
// not from the change.
TEST(DeviceProfileValidatorTest, TheDraftIsValid) { EXPECT_EQ(ProfileDraft{}.violations(), std::vector<std::string>{}); }

// Each case starts from a valid draft and lists the full outcome. An empty list marks a change
// that has to be accepted.
TEST(DeviceProfileValidatorTest, EachViolationHasItsText) {
  struct Case {
    std::string what;
    std::function<void(ProfileDraft&)> spoil;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"missing special data points",
       [](ProfileDraft& d) {
         // Several missing names are gathered into one text, not reported one by one.
         d.remove("CollectiveMasterDeviceErrorStatus");
         d.remove("NfcDevicePoweredState");
       },
       {profileViolation("Missing properties {CollectiveMasterDeviceErrorStatus, NfcDevicePoweredState}")}},
      {"legacy profiles need only two",
       [](ProfileDraft& d) {
         // Without this flag, the removal on the next line would be reported as a missing
         // property.
         d.legacy = true;
         d.remove("CollectiveMasterDeviceErrorStatus");
       },
       {}},
      {"serial number of wrong type and length",
       [](ProfileDraft& d) {
         // Type and length are judged separately, so one data point yields two texts, the type
         // first.
         auto& s = d.get("DeviceQvSerialNumber");
         s.type = PropertyType::string;
         s.numberOfBytes = 8;
       },
       {profileViolation("Property DeviceQvSerialNumber must have one of these types: {PropertyType.serial} (instead of string)."),
        profileViolation("Property DeviceQvSerialNumber must have length 7 instead of 8.")}},
      {"device type not a text", [](ProfileDraft& d) { d.properties.push_back(eepromInteger("DeviceType", 20)); },
       {profileViolation("Property DeviceType must have one of these types: {PropertyType.string} (instead of integer).")}},
      {"bus address not an integer", [](ProfileDraft& d) { d.properties.push_back(text("DeviceQvAddress")); },
       {profileViolation("Property DeviceQvAddress must have one of these types: {PropertyType.integer} (instead of string).")}},
      {"chip identification shares an EEPROM address",
       [](ProfileDraft& d) {
         // Offset 2 is where DeviceQvSerialNumber starts. The text names the other data point as
         // the offender, not the chip identification.
         auto chip = text("NfcChipIdentification");
         chip.eepromOffset = 2;
         d.properties.push_back(chip);
       },
       {profileViolation("Property DeviceQvSerialNumber may not access the same EEPROM address as NfcChipIdentification.")}},
      {"chip identification shares a bus command; lacking pool ids is no sharing",
       [](ProfileDraft& d) {
         // Both read with operation 40, which is the clash. Neither has a poolId, and two absent
         // ids must not be taken for equal ones, or a second text would appear.
         auto chip = text("NfcChipIdentification", PropertyAccessMode::qvTunnel);
         chip.readOperation = op(40);
         auto other = text("Other", PropertyAccessMode::qvTunnel);
         other.readOperation = op(40);
         d.properties.push_back(chip);
         d.properties.push_back(other);
       },
       {profileViolation("Property Other may not access the same QvCommand as NfcChipIdentification.")}},
      {"software module version key used twice",
       [](ProfileDraft& d) {
         // Both share the access mode, so only the repeated key is reported. The first user of the
         // key is accepted and the second one is named.
         for (const char* n : {"SwA", "SwB"}) {
           auto p = text(n);
           p.softwareModuleVersionKey = "main";
           d.properties.push_back(p);
         }
       },
       {profileViolation("Datapoint SwB has softwareModuleVersionKey main which is used by another datapoint. The same "
                         "softwareModuleVersionKey can only be used by one datapoint.")}},
      {"software module versions over different access modes",
       [](ProfileDraft& d) {
         // The keys differ, which keeps the rule about repeated keys out of the way. The first
         // data point sets the access mode and the later one is named as deviating.
         auto a = text("SwA");
         a.softwareModuleVersionKey = "a";
         auto b = text("SwB", PropertyAccessMode::both);
         b.softwareModuleVersionKey = "b";
         d.properties.push_back(a);
         d.properties.push_back(b);
       },
       {profileViolation("Datapoint SwB has a different access mode than other datapoint(s) with a softwareModuleVersionKey. "
                         "All datapoints with softwareModuleVersionKey must have the same access mode.")}},
      {"flagged data points must come last",
       [](ProfileDraft& d) {
         // N2 and N4 both follow F1, so both are reported. N4 also follows F3, but the text still
         // names F1, the first flagged one. The flagged entries use the tunnel because over EEPROM
         // they would break the rule of the next case as well.
         for (auto [n, flag] : std::vector<std::pair<const char*, bool>>{{"F1", true}, {"N2", false}, {"F3", true}, {"N4", false}}) {
           auto p = text(n, flag ? PropertyAccessMode::qvTunnel : PropertyAccessMode::eeprom);
           p.closeNfcConnectionOnWrite = flag;
           d.properties.push_back(p);
         }
       },
       {profileViolation("Datapoint N2 without closeNfcConnectionOnWrite flag is defined after datapoint F1 with this flag. "
                         "Datapoints with closeNfcConnectionOnWrite must be defined after any other datapoints."),
        profileViolation("Datapoint N4 without closeNfcConnectionOnWrite flag is defined after datapoint F1 with this flag. "
                         "Datapoints with closeNfcConnectionOnWrite must be defined after any other datapoints.")}},
      {"flagged data point over EEPROM",
       [](ProfileDraft& d) {
         // The helper's default mode is eeprom, which is the fault here. Being added last, the
         // data point keeps the rule about order.
         auto p = text("Closer");
         p.closeNfcConnectionOnWrite = true;
         d.properties.push_back(p);
       },
       {profileViolation("Datapoint Closer with closeNfcConnectionOnWrite is accessible over EEPROM. This flag is only "
                         "supported for datapoints exclusively accessible over QV tunnel.")}},
      {"default text with a carriage return",
       [](ProfileDraft& d) {
         // A lone carriage return already counts as a line break, without a line feed beside it.
         auto p = text("Note");
         p.defaultValue = StringPropertyValue{"a\rb"};
         d.properties.push_back(p);
       },
       {profileViolation("Datapoint Note has a default value with a line break. Default values must not contain line breaks.")}},
      {"wired only; NFC-only data points are fine",
       [](ProfileDraft& d) {
         // Wired can be read over both wired paths but has no NFC access, so it is listed. TagOnly
         // is the reverse and stays out of the list. Their operations differ and both are present,
         // so no command rule interferes.
         auto wired = text("Wired", PropertyAccessMode::qvTunnel);
         wired.qvBusAccessModes = {.servicePlugAccessMode = AccessMode::availableReadOnly, .r4AccessMode = AccessMode::availableReadOnly};
         wired.readOperation = op(40);
         auto tag = text("TagOnly", PropertyAccessMode::qvTunnel);
         tag.qvBusAccessModes = {.nfcAccessMode = AccessMode::availableReadOnly};
         tag.readOperation = op(41);
         d.properties.push_back(wired);
         d.properties.push_back(tag);
       },
       {profileViolation("Properties available over USB but not over NFC: {Wired}")}},
      {"access-control data point as a text over the tunnel",
       [](ProfileDraft& d) { d.properties.push_back(text("SelectNfcAccessType", PropertyAccessMode::qvTunnel)); },
       {profileViolation("Access control property SelectNfcAccessType must have an EEPROM address specified."),
        profileViolation("Access control property SelectNfcAccessType must be defined as an unsigned integer.")}},
      {"the actuator family skips the access-control checks",
       [](ProfileDraft& d) {
         // The same data point gives two texts in the case before. Only the profile name differs,
         // and it makes isKpl return true.
         d.name = kKplName;
         d.properties.push_back(text("SelectNfcAccessType", PropertyAccessMode::qvTunnel));
       },
       {}},
      {"reserved script name", [](ProfileDraft& d) { d.properties.push_back(text("DISPLAY_VALUE")); },
       {propertyViolation("Datapoint with name DISPLAY_VALUE is a reserved keyword for the java script injection. Please use a "
                          "different name.",
                          "DISPLAY_VALUE")}},
      {"MAC address of five bytes",
       [](ProfileDraft& d) {
         // The format is taken from the attached encoder and decoder, not from the name: a MAC
         // address needs six bytes, and this one has five.
         auto p = text("Mac", PropertyAccessMode::eeprom, 5);
         p.stringPropertyEncoderDecoder = std::make_shared<MacAddressEncoderDecoder>();
         d.properties.push_back(p);
       },
       {propertyViolation("Datapoint with format DatapointFormatType.macAddress must have length 6 (current length: 5)", "Mac")}},
      {"default that does not fit three bytes",
       [](ProfileDraft& d) {
         // The default of 5 is small enough for three bytes, so it is the width that does not fit,
         // not the size of the number. The value appears as 5.0 because number values are printed
         // as reals.
         auto p = eepromInteger("Odd", 30, 3);
         p.defaultValue = NumberPropertyValue{5};
         d.properties.push_back(p);
       },
       {propertyViolation("Default value 5.0 is not compatible with property definition.", "Odd")}},
      {"cloud upload type the value cannot take",
       [](ProfileDraft& d) {
         // A real number of four bytes is valid by itself; asking to upload it as text is what
         // conflicts.
         auto p = eepromInteger("Flow", 30, 4);
         p.type = PropertyType::real;
         p.cloudUploadType = BaseType::text;
         d.properties.push_back(p);
       },
       {propertyViolation("cloudUploadType BaseType.text incompatible with ovrellaBaseType PropertyType.real", "Flow")}},
      {"software module version key on a number",
       [](ProfileDraft& d) {
         // The key marks a version, which has to be a string, so an integer with it is refused
         // even though the key is unique.
         auto p = eepromInteger("SwMain", 30);
         p.softwareModuleVersionKey = "main";
         d.properties.push_back(p);
       },
       {propertyViolation("softwareModuleVersionKey must be a STRING (was PropertyType.integer)", "SwMain")}},
      {"chip silence trigger on a text",
       [](ProfileDraft& d) {
         // The trigger is a number to compare with, so the data point that carries it must be an
         // integer.
         auto p = text("Silence");
         p.nfcChipSilenceTriggerValue = 1;
         d.properties.push_back(p);
       },
       {propertyViolation("Datapoint with nfcChipSilenceTriggerValue must have type int (currently: PropertyType.string)", "Silence")}},
      {"peek and poke without addresses",
       [](ProfileDraft& d) {
         // Codes 1 and 2 access memory directly and need to know where. Each operation is checked
         // on its own, so both texts appear, the read first.
         auto p = text("Memory", PropertyAccessMode::qvTunnel);
         p.readOperation = op(1);
         p.writeOperation = op(2);
         d.properties.push_back(p);
       },
       {propertyViolation("QV_Peek operation with opcode 1 must have address", "Memory"),
        propertyViolation("QV_Poke operation with opcode 2 must have address", "Memory")}},
      {"available over the bus without a command",
       [](ProfileDraft& d) {
         // Access over the service plug is declared, but there is neither an operation nor a
         // poolId to carry it out.
         auto p = text("Mute", PropertyAccessMode::qvTunnel);
         p.qvBusAccessModes = {.servicePlugAccessMode = AccessMode::availableReadOnly};
         d.properties.push_back(p);
       },
       {propertyViolation("Datapoint Mute is available in powered mode but does not have QV command", "Mute")}},
      {"writable with a read command only; pool data points need none",
       [](ProfileDraft& d) {
         // HalfWay has a read operation, so only the missing write operation is reported. Pooled
         // has the same access and no operation at all, yet its poolId is enough to satisfy the
         // rule.
         auto p = text("HalfWay", PropertyAccessMode::qvTunnel);
         p.qvBusAccessModes = kPlugReadWrite;
         p.readOperation = op(40);
         auto pool = text("Pooled", PropertyAccessMode::qvTunnel);
         pool.qvBusAccessModes = kPlugReadWrite;
         pool.poolId = 7;
         d.properties.push_back(p);
         d.properties.push_back(pool);
       },
       {propertyViolation("Datapoint HalfWay is writable but does not have write operation", "HalfWay")}},
  };
  // A new draft for each case keeps changes from piling up. The title is printed on failure, as
  // the loop gives no other hint of which case broke.
  for (const auto& c : cases) {
    ProfileDraft draft;
    c.spoil(draft);
    EXPECT_EQ(draft.violations(), c.expected) << c.what;
  }
}

// The offending data point is put in front of the others, so its text coming second shows that the
// profile checks run first and not that the list follows the data points.
TEST(DeviceProfileValidatorTest, ProfileViolationsComeBeforeDataPointViolations) {
  ProfileDraft draft;
  draft.properties.insert(draft.properties.begin(), text("IS_DEVICE_POWERED"));
  draft.remove("NfcDevicePoweredState");
  auto violations = draft.violations();
  // Ends the test on a wrong count, since both entries are indexed next.
  ASSERT_EQ(violations.size(), 2u);
  EXPECT_EQ(violations[0], profileViolation("Missing properties {NfcDevicePoweredState}"));
  // rfind with position 0 can match only at the start, so this tests the beginning of the text and
  // leaves the rest open.
  EXPECT_EQ(violations[1].rfind("DevicePropertyValidator violation - Datapoint with name IS_DEVICE_POWERED", 0), 0u);
}

}  // namespace
}  // namespace halvex
