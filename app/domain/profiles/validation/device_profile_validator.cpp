/*
 * Checks a device profile against a set of rules and returns the broken ones as texts instead of
 * throwing. ProfileValidator::validateDeviceProfile is the way in: DeviceProfileValidator looks
 * first at rules about the profile as a whole or about several data points together, then a new
 * DevicePropertyValidator looks at each data point by itself. A check that finds something adds to
 * the list of its validator, and the checks after it still run, so one pass can report many
 * problems. An empty result means that none of these rules was broken.
 */
#include "domain/profiles/validation/device_profile_validator.h"

#include <algorithm>
#include <map>

#include "domain/profiles/rules/global_rule_variables.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex {
namespace {

// Members A and B give "{A, B}", and no members give "{}".
std::string setText(const std::vector<std::string>& members) {
  std::string out;
  for (const auto& m : members) out += (out.empty() ? "" : ", ") + m;
  return "{" + out + "}";
}

// Cuts the text after its first dot, so "Type.member" becomes "member". Without a dot, npos + 1
// wraps to 0 and the whole text is returned.
std::string memberName(PropertyType type) {
  const auto text = toString(type);
  return text.substr(text.find('.') + 1);
}

// The expected type appears in full inside the braces, the actual one only by its member name.
std::string typeViolation(const std::string& name, PropertyType expected, PropertyType actual) {
  return "Property " + name + " must have one of these types: " + setText({toString(expected)}) + " (instead of " +
         memberName(actual) + ").";
}

// The mode both counts here and in overTunnel, so such a data point has to meet the rules for
// either path.
bool overEeprom(const DeviceProperty& p) {
  return p.propertyAccessMode == PropertyAccessMode::eeprom || p.propertyAccessMode == PropertyAccessMode::both;
}
bool overTunnel(const DeviceProperty& p) {
  return p.propertyAccessMode == PropertyAccessMode::qvTunnel || p.propertyAccessMode == PropertyAccessMode::both;
}

// The channels that checkInterfaceAccess counts as powered operation.
constexpr PhysicalChannel kChannels[] = {PhysicalChannel::nfc, PhysicalChannel::servicePlug, PhysicalChannel::r4};

// The coding is recognised by the name of the coder, so the names passed in must match name()
// exactly; a renamed coder would no longer be matched by the checks that use this.
bool codedBy(const DeviceProperty& p, const std::string& coding) {
  return p.type == PropertyType::string && p.stringPropertyEncoderDecoder && p.stringPropertyEncoderDecoder->name() == coding;
}

}  // namespace

std::vector<std::string> DeviceProfileValidator::validate() {
  // Cleared first, so a second call does not repeat the texts of the first.
  violations_.clear();
  checkSpecialPurposeProperties();
  checkSoftwareModuleVersions();
  checkCloseNfcConnectionOnWrite();
  checkDefaultValueLineBreaks();
  // Profiles that the predicate recognises by name are exempt from the USB and access control
  // rules; the four checks above apply to them as well.
  if (!isKplDeviceProfile_(profile_.name())) {
    checkUsbButNotNfc();
    checkAccessControlProperties();
  }
  return violations_;
}

void DeviceProfileValidator::checkSpecialPurposeProperties() {
  std::vector<std::string> required = {"NfcMobileAppWriteSequenceNumber", "DeviceQvSerialNumber"};
  // Profiles with the legacy identifier need only the two data points above; others need all four.
  if (!profile_.useLegacyDataProfile1Identifier()) {
    required.push_back("CollectiveMasterDeviceErrorStatus");
    required.push_back("NfcDevicePoweredState");
  }
  std::vector<std::string> missing;
  for (const auto& name : required)
    if (!profile_.getDevicePropertyByName(name)) missing.push_back(name);
  // The missing names share one text instead of giving one each.
  if (!missing.empty()) add("Missing properties " + setText(missing));

  if (auto serial = profile_.getDevicePropertyByName("DeviceQvSerialNumber")) {
    // Type and length are checked separately, so a serial number that is wrong in both gives two
    // texts.
    if (serial->type != PropertyType::serial) add(typeViolation(serial->name, PropertyType::serial, serial->type));
    if (serial->numberOfBytes != 7)
      add("Property " + serial->name + " must have length 7 instead of " + std::to_string(serial->numberOfBytes) + ".");
  }
  // Only the type matters here: a profile may lack these data points without a violation.
  const std::vector<std::pair<const char*, PropertyType>> typed = {
      {"HalvexString", PropertyType::string},  {"DeviceHalvexString", PropertyType::string},
      {"DeviceType", PropertyType::string},    {"DeviceTypeCode", PropertyType::string},
      {"SetDeviceInstallationLocation", PropertyType::string}, {"DeviceQvAddress", PropertyType::integer}};
  for (const auto& [name, type] : typed)
    if (auto p = profile_.getDevicePropertyByName(name); p && p->type != type) add(typeViolation(p->name, type, p->type));
  for (const char* name : {"NfcSecurityIdentificationCode", "NfcChipIdentification"})
    if (auto p = profile_.getDevicePropertyByName(name)) checkNoSharedDeviceData(*p);
}

// The NFC identity data points must own their device data.
void DeviceProfileValidator::checkNoSharedDeviceData(const DeviceProperty& e) {
  for (const auto& other : profile_.properties()) {
    // The data point is found in the list it is compared with; without this skip it would clash
    // with itself.
    if (other.name == e.name) continue;
    // The test for a set offset on e matters: two unset optionals compare equal, so without it a
    // data point that has no offset would clash with the others that have none. The same holds for
    // the operations and the pool below.
    if (overEeprom(e) && e.eepromOffset && other.eepromOffset == e.eepromOffset)
      add("Property " + other.name + " may not access the same EEPROM address as " + e.name + ".");
    if (overTunnel(e)) {
      const bool sameRead = e.readOperation && other.readOperation == e.readOperation;
      const bool sameWrite = e.writeOperation && other.writeOperation == e.writeOperation;
      const bool samePool = e.poolId && other.poolId == e.poolId;
      // Sharing the read operation, the write operation or the pool is enough, and several matches
      // with one data point still give one text.
      if (sameRead || sameWrite || samePool)
        add("Property " + other.name + " may not access the same QvCommand as " + e.name + ".");
    }
  }
}

void DeviceProfileValidator::checkSoftwareModuleVersions() {
  std::vector<std::string> seenKeys;
  std::optional<PropertyAccessMode> reference;
  for (const auto& p : profile_.properties()) {
    // Data points without a key take part in neither rule, so their access mode is free.
    if (!p.softwareModuleVersionKey) continue;
    const auto& key = *p.softwareModuleVersionKey;
    if (std::find(seenKeys.begin(), seenKeys.end(), key) != seenKeys.end())
      add("Datapoint " + p.name + " has softwareModuleVersionKey " + key +
          " which is used by another datapoint. The same softwareModuleVersionKey can only be used by one datapoint.");
    // Added even when it is a repeat, which does no harm: a key used three times gives two texts,
    // one for each use after the first.
    seenKeys.push_back(key);
    // The first data point with a key sets the access mode for the rest. With the modes eeprom,
    // qvTunnel, eeprom, only the second is reported.
    if (!reference) {
      reference = p.propertyAccessMode;
    } else if (p.propertyAccessMode != *reference) {
      add("Datapoint " + p.name +
          " has a different access mode than other datapoint(s) with a softwareModuleVersionKey. All datapoints with "
          "softwareModuleVersionKey must have the same access mode.");
    }
  }
}

void DeviceProfileValidator::checkCloseNfcConnectionOnWrite() {
  std::optional<std::string> firstFlagged;
  for (const auto& p : profile_.properties()) {
    // The mode both is reported too, as the flag requires access over the tunnel alone.
    if (p.closeNfcConnectionOnWrite && overEeprom(p))
      add("Datapoint " + p.name +
          " with closeNfcConnectionOnWrite is accessible over EEPROM. This flag is only supported for datapoints exclusively "
          "accessible over QV tunnel.");
    if (p.closeNfcConnectionOnWrite && !firstFlagged) firstFlagged = p.name;
    // Depends on the order of the profile. If A is plain, B and C are flagged and D is plain, then
    // D is reported against B, the first flagged one.
    if (!p.closeNfcConnectionOnWrite && firstFlagged)
      add("Datapoint " + p.name + " without closeNfcConnectionOnWrite flag is defined after datapoint " + *firstFlagged +
          " with this flag. Datapoints with closeNfcConnectionOnWrite must be defined after any other datapoints.");
  }
}

void DeviceProfileValidator::checkDefaultValueLineBreaks() {
  for (const auto& p : profile_.properties()) {
    // Null when there is no default value or when it is not a string; both have no line breaks to
    // look for. Either character, \r or \n, is enough for a violation.
    const auto* text = p.defaultValue ? std::get_if<StringPropertyValue>(&*p.defaultValue) : nullptr;
    if (text && text->value.find_first_of("\r\n") != std::string::npos)
      add("Datapoint " + p.name + " has a default value with a line break. Default values must not contain line breaks.");
  }
}

void DeviceProfileValidator::checkUsbButNotNfc() {
  std::vector<std::string> names;
  // Both the service plug and R4 must offer the data point; one of them alone does not count as
  // available over USB here. The names are gathered into a single text.
  for (const auto& p : profile_.properties())
    if (!p.availableOverPhysicalChannel(PhysicalChannel::nfc) && p.availableOverPhysicalChannel(PhysicalChannel::servicePlug) &&
        p.availableOverPhysicalChannel(PhysicalChannel::r4))
      names.push_back(p.name);
  if (!names.empty()) add("Properties available over USB but not over NFC: " + setText(names));
}

void DeviceProfileValidator::checkAccessControlProperties() {
  for (const char* name : {"NfcMobileAppWriteSequenceNumber", "MockClosedCrc", "SelectNfcAccessType"}) {
    auto p = profile_.getDevicePropertyByName(name);
    // An absent data point is passed over here. NfcMobileAppWriteSequenceNumber is also required,
    // and checkSpecialPurposeProperties reports it when it is missing.
    if (!p) continue;
    if (!overEeprom(*p)) add(std::string("Access control property ") + name + " must have an EEPROM address specified.");
    // Wrong type and wrong sign share one text, so the text does not tell which of them applies.
    if (p->type != PropertyType::integer || p->isSigned)
      add(std::string("Access control property ") + name + " must be defined as an unsigned integer.");
  }
}

// Adds the name of the data point at the end, because the lists of all data points are later
// joined into one and the texts must still show where they belong.
void DevicePropertyValidator::add(const std::string& text) {
  violations_.push_back("DevicePropertyValidator violation - " + text + " (in device property " + property_.name + ")");
}

// Names of data points share the script's namespace with the built-in variables, so the two must
// not overlap. The comparison is exact, including case.
void DevicePropertyValidator::checkReservedNames() {
  const auto& reserved = halvexJsVariableNames();
  if (std::find(reserved.begin(), reserved.end(), property_.name) != reserved.end())
    add("Datapoint with name " + property_.name + " is a reserved keyword for the java script injection. Please use a different name.");
}

// First works out the format, from the serial type or from the coder of a string, then compares
// the length. Data points that match none of the four formats may have any length.
void DevicePropertyValidator::checkFixedBinaryLengths() {
  std::optional<DatapointFormatType> format;
  if (property_.type == PropertyType::serial) format = DatapointFormatType::serial;
  else if (codedBy(property_, "MacAddressEncoderDecoder")) format = DatapointFormatType::macAddress;
  else if (codedBy(property_, "Ipv4EncoderDecoder")) format = DatapointFormatType::ipAddress;
  else if (codedBy(property_, "FirmwareVersionEncoderDecoder")) format = DatapointFormatType::firmwareVersion;
  if (!format) return;
  // A format without a fixed length gives no value here, and the comparison is then skipped.
  const auto length = fixedLengthOf(*format);
  if (length && property_.numberOfBytes != *length)
    add("Datapoint with format " + toString(*format) + " must have length " + std::to_string(*length) + " (current length: " +
        std::to_string(property_.numberOfBytes) + ")");
}

// Uses the real serialization as the test, so a default value is accepted exactly when it could be
// encoded for this data point. Firmware versions and the two NFC identity data points are exempt.
void DevicePropertyValidator::checkDefaultValue() {
  if (!property_.defaultValue || codedBy(property_, "FirmwareVersionEncoderDecoder") ||
      property_.name == "NfcSecurityIdentificationCode" || property_.name == "NfcChipIdentification")
    return;
  // The encoded result is dropped; only success counts. Whatever is thrown becomes a violation, so
  // one bad default value does not end the validation.
  try {
    DevicePropertySerializeExtension::serialize(property_, *property_.defaultValue);
  } catch (...) {
    add("Default value " + toString(*property_.defaultValue) + " is not compatible with property definition.");
  }
}

void DevicePropertyValidator::checkCloudUploadType() {
  // An upload type on a data point that is not sent to the cloud is not checked, as the conversion
  // is not used there.
  if (property_.sendToCloud && property_.cloudUploadType && !DevicePropertyCloudExtension::canTransform(property_))
    add("cloudUploadType " + toString(*property_.cloudUploadType) + " incompatible with ovrellaBaseType " + toString(property_.type));
}

void DevicePropertyValidator::checkSoftwareModuleVersionKey() {
  if (property_.softwareModuleVersionKey && property_.type != PropertyType::string)
    add("softwareModuleVersionKey must be a STRING (was " + toString(property_.type) + ")");
}

void DevicePropertyValidator::checkNfcChipSilenceTrigger() {
  if (property_.nfcChipSilenceTriggerValue && property_.type != PropertyType::integer)
    add("Datapoint with nfcChipSilenceTriggerValue must have type int (currently: " + toString(property_.type) + ")");
}

// Peek and poke need an address to act on. Read and write operations are tested separately, so a
// data point can break both rules.
void DevicePropertyValidator::checkPeekAndPoke() {
  if (property_.readOperation && property_.readOperation->opCode == usb::QvOpCode::peek && !property_.readOperation->address)
    add("QV_Peek operation with opcode 1 must have address");
  if (property_.writeOperation && property_.writeOperation->opCode == usb::QvOpCode::poke && !property_.writeOperation->address)
    add("QV_Poke operation with opcode 2 must have address");
}

void DevicePropertyValidator::checkInterfaceAccess() {
  const bool anyChannel = std::any_of(std::begin(kChannels), std::end(kChannels),
                                      [this](PhysicalChannel c) { return property_.availableOverPhysicalChannel(c); });
  // A read operation or a pool satisfies this rule; a data point with neither could not be read
  // over any of the channels that offer it.
  if (anyChannel && !property_.readOperation && !property_.poolId)
    add("Datapoint " + property_.name + " is available in powered mode but does not have QV command");
  // Read-write access on a single channel is enough to make the data point writable.
  const bool writable = std::any_of(std::begin(kChannels), std::end(kChannels), [this](PhysicalChannel c) {
    return property_.getQvBusAccessMode(c) == AccessMode::availableReadWrite;
  });
  // Applies only to data points with a read operation of their own; one that has just a pool is
  // not asked for a write operation.
  if (property_.readOperation && writable && !property_.writeOperation)
    add("Datapoint " + property_.name + " is writable but does not have write operation");
}

// The order only decides the order of the texts; no check relies on the result of another.
void DevicePropertyValidator::checkAll() {
  checkReservedNames();
  checkFixedBinaryLengths();
  checkDefaultValue();
  checkCloudUploadType();
  checkSoftwareModuleVersionKey();
  checkNfcChipSilenceTrigger();
  checkPeekAndPoke();
  checkInterfaceAccess();
}

// The texts about the whole profile come first, followed by those for each data point in profile
// order. The predicate is used only by the profile-wide part.
std::vector<std::string> ProfileValidator::validateDeviceProfile(const DeviceProfile& profile,
                                                                 const KplProfilePredicate& isKplDeviceProfile) {
  auto all = DeviceProfileValidator(profile, isKplDeviceProfile).validate();
  for (const auto& p : profile.properties()) {
    // A new validator for each data point keeps its list from carrying over; reusing one would add
    // earlier texts to the result again.
    DevicePropertyValidator validator(p);
    validator.checkAll();
    all.insert(all.end(), validator.violations().begin(), validator.violations().end());
  }
  return all;
}

}  // namespace halvex
