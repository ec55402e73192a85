/*
 * Reads a device's identifying data points and builds fresh metadata from them, and holds the
 * helpers around that metadata: comparisons, chip names, protocol versions and the physical
 * presence proof. The reader looks up the properties in the profile, reads those it found in one
 * request and converts the values. A serial number is mandatory, the device type has a default
 * when the profile offers no property for it, and firmware and the two NFC values may be absent.
 * The proof needs both NFC values and rejects placeholder contents.
 */
#include "device_communication/device/device_metadata_kinds.h"

#include <algorithm>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/halvex_device.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

bool onlyOf(const std::string& text, char c) {
  // all_of is true for an empty range, so the extra check makes an empty text answer false.
  return !text.empty() && std::all_of(text.begin(), text.end(), [c](char x) { return x == c; });
}

std::optional<std::string> textOf(const std::optional<DevicePropertyValue>& value) {
  if (!value) return std::nullopt;
  // A string value is returned as its bare content, and other kinds go through their general text
  // form.
  if (auto* s = std::get_if<StringPropertyValue>(&*value)) return s->value;
  return toString(*value);
}

// The order of the names is the order of preference, and the first one the profile knows wins.
std::optional<DeviceProperty> firstOf(const DeviceProfile& profile, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto p = profile.getDevicePropertyByName(name)) return p;
  return std::nullopt;
}

}  // namespace

// Compares just these four properties, so two simulated devices that differ only in, say, firmware
// version are equal.
bool SimulatedDeviceMetadata::operator==(const SimulatedDeviceMetadata& other) const {
  return deviceType() == other.deviceType() && serialNumber() == other.serialNumber() && isPowered() == other.isPowered() &&
         deviceProfileOrigin() == other.deviceProfileOrigin();
}

// Stricter than the simulated comparison: device version, firmware and both NFC values must match
// as well.
bool NoDeviceMetadata::operator==(const NoDeviceMetadata& other) const {
  return deviceType() == other.deviceType() && serialNumber() == other.serialNumber() && isPowered() == other.isPowered() &&
         deviceProfileOrigin() == other.deviceProfileOrigin() && deviceVersion() == other.deviceVersion() &&
         firmwareVersion() == other.firmwareVersion() && nfcChipIdentification() == other.nfcChipIdentification() &&
         nfcSecurityIdentificationCode() == other.nfcSecurityIdentificationCode();
}

std::optional<PhysicalPresenceProof> physicalPresenceProofFrom(const std::optional<std::string>& c,
                                                               const std::optional<std::string>& s,
                                                               const logging::Logger& logger) {
  const std::string prefix = "Missing physical presence proof. ";
  const char* chip = "NfcChipIdentification datapoint";
  const char* code = "NfcSecurityIdentificationCode datapoint";
  std::string reason;
  // The first matching test gives the logged reason, and the missing checks must come first
  // because the later ones dereference both values. With chip "0000" and code "FFFF" the log names
  // the zeroes of the chip.
  if (!c) reason = std::string(chip) + " is missing.";
  else if (!s) reason = std::string(code) + " is missing.";
  else if (onlyOf(*c, '0')) reason = std::string(chip) + " contains only zeroes.";
  else if (onlyOf(*s, '0')) reason = std::string(code) + " contains only zeroes.";
  else if (onlyOf(*c, 'F')) reason = std::string(chip) + " contains only Fs.";
  else if (onlyOf(*s, 'F')) reason = std::string(code) + " contains only Fs.";
  if (!reason.empty()) {
    logger.debug(prefix + reason);
    return std::nullopt;
  }
  return PhysicalPresenceProof{*c, *s};
}

std::string chipNameOf(DeviceChipType type) {
  switch (type) {
    case DeviceChipType::ams: return "AMS";
    case DeviceChipType::panasonic: return "PANASONIC";
    case DeviceChipType::nxp: return "NXP";
  }
  return "";
}

// Compares with the exact upper-case names from chipNameOf, so "NXP" is found and "nxp" gives
// none. A new chip type has to be added to this list too.
std::optional<DeviceChipType> DeviceChipTypeFactory::withName(const std::string& name) {
  for (auto t : {DeviceChipType::ams, DeviceChipType::panasonic, DeviceChipType::nxp})
    if (chipNameOf(t) == name) return t;
  return std::nullopt;
}

const NfcProtocolQueryResult NfcProtocolQueryResult::unpowered("unpowered", 0, std::nullopt, 0);
const NfcProtocolQueryResult NfcProtocolQueryResult::unsupported("unsupported", 0, std::nullopt, 0);
const NfcProtocolQueryResult NfcProtocolQueryResult::version1("version1", 1, std::nullopt, 0);
const NfcProtocolQueryResult NfcProtocolQueryResult::version2("version2", 2, 50006, 0);
const NfcProtocolQueryResult NfcProtocolQueryResult::version3("version3", 3, 50006, 48);

const NfcProtocolQueryResult& NfcProtocolQueryResult::getVersionFromByte(int value) {
  // The first match wins, so unpowered takes precedence over unsupported if both carry the
  // requested number. A number that no entry carries falls back to unsupported.
  for (const auto* m : {&unpowered, &unsupported, &version1, &version2, &version3})
    if (m->protocolVersion_ == value) return *m;
  return unsupported;
}

std::string NfcProtocolQueryResult::toString() const { return std::string("NfcProtocolQueryResult.") + name_; }

QCoro::Task<DeviceMetadataPtr> DeviceMetadataReader::read(std::shared_ptr<HalvexDevice> device) {
  auto logger = logging::LoggerFactoryInstance::getLoggerByName("DeviceMetadataReader");
  const auto profile = device->deviceProfile();
  // A profile with both "HalvexString" and "DeviceType" is read through "HalvexString", as it
  // stands earlier in the list.
  auto typeProperty = firstOf(*profile, {"HalvexString", "DeviceHalvexString", "DeviceType", "DeviceTypeCode"});
  if (!typeProperty) logger->debug("No device type property found, using KTR-Actuator");
  auto serialProperty = profile->getDevicePropertyByName("DeviceQvSerialNumber");
  // Checked before any device access, so a profile without this property fails without a read.
  if (!serialProperty) {
    logger->error("Serial Number Property not found");
    throw GeneralDeviceCommunicationException();
  }
  auto firmwareProperty = firstOf(*profile, {"DeviceSoftwareVersion", "Firmware", "SoftwareVersion", "SWMain"});
  if (!firmwareProperty) logger->debug("Firmware Property not found");
  auto codeProperty = profile->getDevicePropertyByName("NfcSecurityIdentificationCode");
  if (!codeProperty) logger->debug("NFC Security Identification Code Property not found");
  auto chipProperty = profile->getDevicePropertyByName("NfcChipIdentification");
  if (!chipProperty) logger->debug("NFC Chip Identification Property not found");

  std::vector<DeviceProperty> toRead;
  // Properties missing from the profile are skipped, so the request holds between one and five
  // entries, the serial number being certain by now.
  for (const auto* p : {&typeProperty, &serialProperty, &firmwareProperty, &codeProperty, &chipProperty})
    if (*p) toRead.push_back(**p);
  const auto configuration = co_await device->readConfiguration(toRead);
  // Gives none both for a property the profile lacks and for one without a value in the
  // configuration, so callers that must tell these apart test the property first.
  auto valueOf = [&](const std::optional<DeviceProperty>& p) -> std::optional<DevicePropertyValue> {
    return p ? configuration.getValue(*p) : std::nullopt;
  };

  std::string deviceType = "KTR-Actuator";
  if (typeProperty) {
    auto type = textOf(valueOf(typeProperty));
    // The default type covers only a profile without a type property. If the property exists but
    // yielded no value, the read fails instead of reporting the default.
    if (!type) {
      logger->error("Device Type Property Value could not be read");
      throw GeneralDeviceCommunicationException();
    }
    deviceType = *type;
  }
  auto serialValue = valueOf(serialProperty);
  // The value must also be of the serial number kind, so a serial delivered as plain text is
  // treated like a missing one.
  const auto* serial = serialValue ? std::get_if<SerialNumberPropertyValue>(&*serialValue) : nullptr;
  if (!serial) {
    logger->error("Serial Number Property Value could not be read");
    throw GeneralDeviceCommunicationException();
  }
  std::optional<FirmwareVersion> firmware;
  // Firmware stays empty when its property or value is missing, as it is optional.
  if (auto text = textOf(valueOf(firmwareProperty))) firmware = FirmwareVersion::fromString(*text);
  // Powered state and device version are not among the properties read, so they are carried over
  // from the device's present metadata. The result is a new object, and the device keeps its own.
  const auto current = device->metadata();
  co_return std::make_shared<DeviceMetadata>(deviceType, serial->value, current->isPowered(), profile->deviceProfileOrigin(),
                                             current->deviceVersion(), firmware, textOf(valueOf(chipProperty)),
                                             textOf(valueOf(codeProperty)));
}

}  // namespace halvex
