/*
 * Keeps the values of one device by data point and derives changed copies, look-ups and text from
 * them. The constructor stamps a creation time and a random correlation id. Methods that change
 * values go through copyWithNewPropertyToValue, which keeps both, so a changed copy still carries
 * the identity of its source; merge goes through the constructor and starts a new one. Look-ups by
 * name walk the map in order and stop at the first match, while getValue asks the map for the data
 * point itself.
 */
#include "domain/workflows/device_configuration.h"

#include <cmath>
#include <stdexcept>

#include "shared/async/clock.h"

namespace halvex {

namespace DevicePropertyToValueExtension {

bool equals(const PropertyToValueMap& a, const PropertyToValueMap& b) { return a == b; }

std::optional<DevicePropertyValue> getValueByPropertyName(const PropertyToValueMap& map, const std::string& name) {
  for (const auto& [property, value] : map)
    if (property.name == name) return value;
  return std::nullopt;
}

int64_t getIntByName(const PropertyToValueMap& map, const std::string& name) {
  const auto value = getValueByPropertyName(map, name);
  if (!value) throw std::logic_error("No value for data point " + name);
  const auto* number = std::get_if<NumberPropertyValue>(&*value);
  if (!number) throw std::logic_error("Data point " + name + " holds no number value");
  // Truncating first means the check below sees the very number that is cast: 3.9 gives 3 and -3.9
  // gives -3. NaN and infinity pass through trunc unchanged and are caught there. The upper bound
  // 2^63 is itself refused, since int64_t ends one below it, while -2^63 is still allowed.
  const double truncated = std::trunc(number->value);
  // Casting a NaN or a value outside the integer's range is undefined.
  if (!std::isfinite(truncated) || truncated >= 0x1p63 || truncated < -0x1p63)
    throw std::logic_error("Data point " + name + " holds no integer: " + toString(*value));
  return static_cast<int64_t>(truncated);
}

}  // namespace DevicePropertyToValueExtension

// The creation time comes from Clock::current(), so it follows whichever clock is current there.
DeviceConfiguration::DeviceConfiguration(DeviceMetadataPtr metadata, DeviceProfilePtr deviceProfile,
                                         PhysicalChannel physicalChannel, PropertyToValueMap propertyToValue)
    : propertyToValue_(std::move(propertyToValue)), creationTime_(Clock::current().now()),
      deviceProfile_(std::move(deviceProfile)), correlationId_(CorrelationId::createRandom()),
      metadata_(std::move(metadata)), physicalChannel_(physicalChannel) {}

DeviceConfiguration DeviceConfiguration::merge(DeviceMetadataPtr metadata, DeviceProfilePtr deviceProfile,
                                               PhysicalChannel physicalChannel, const PropertyToValueMap& base,
                                               const PropertyToValueMap& overlay) {
  // Starting from a copy of the base fixes the order. With A=1, B=2 as base and B=3, C=4 as
  // overlay, the result is A=1, B=3, C=4.
  PropertyToValueMap merged = base;
  for (const auto& [property, value] : overlay) merged.set(property, value);
  return DeviceConfiguration(std::move(metadata), std::move(deviceProfile), physicalChannel, std::move(merged));
}

DeviceConfiguration DeviceConfiguration::copyWithNewPropertyToValue(PropertyToValueMap propertyToValue) const {
  // Copying the whole object, rather than calling the public constructor, is what preserves the
  // creation time and correlation id.
  DeviceConfiguration copy = *this;
  copy.propertyToValue_ = std::move(propertyToValue);
  return copy;
}

DeviceConfiguration DeviceConfiguration::updateProperties(const PropertyToValueMap& values) const {
  PropertyToValueMap updated;
  // The loop runs over this configuration's own entries, so extra data points in the given map
  // drop out: A=1, B=2 updated with B=3, C=4 gives A=1, B=3.
  for (const auto& [property, value] : propertyToValue_) updated.set(property, values.get(property).value_or(value));
  return copyWithNewPropertyToValue(std::move(updated));
}

DeviceConfiguration DeviceConfiguration::whereProperty(const std::function<bool(const DeviceProperty&)>& predicate) const {
  PropertyToValueMap kept;
  for (const auto& [property, value] : propertyToValue_)
    if (predicate(property)) kept.set(property, value);
  return copyWithNewPropertyToValue(std::move(kept));
}

namespace {

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// The metadata's text where it has one, else the entry's current value as text.
DevicePropertyValue textOr(const std::optional<std::string>& text, const DevicePropertyValue& current) {
  // The result is a string value in both cases, so an entry that held a number becomes its text.
  return StringPropertyValue{text ? *text : toString(current)};
}

}  // namespace

DeviceConfiguration DeviceConfiguration::updateMetadata(DeviceMetadataPtr metadata) const {
  PropertyToValueMap updated;
  // Only entries already present are rewritten; a configuration without an identity data point
  // does not gain one. Names must match exactly, including case.
  for (const auto& [property, value] : propertyToValue_) {
    const std::string& name = property.name;
    // This test has to stay first, because the branches after it read through the pointer. With
    // null metadata the values stay as they are, yet the copy still ends up with null metadata.
    if (!metadata) {
      updated.set(property, value);
    } else if (isOneOf(name, {"HalvexString", "DeviceHalvexString", "DeviceType", "DeviceTypeCode"})) {
      updated.set(property, StringPropertyValue{metadata->deviceType()});
    } else if (name == "DeviceQvSerialNumber") {
      // The serial number is stored as its own kind of value, so getStringByName throws for this
      // data point afterwards.
      updated.set(property, SerialNumberPropertyValue{metadata->serialNumber()});
    } else if (isOneOf(name, {"DeviceSoftwareVersion", "Firmware", "SoftwareVersion", "SWMain"})) {
      const auto& firmware = metadata->firmwareVersion();
      // Without a firmware version in the metadata, textOr falls back to the text of the current
      // value.
      updated.set(property, textOr(firmware ? std::optional(firmware->toString()) : std::nullopt, value));
    } else if (name == "NfcChipIdentification") {
      updated.set(property, textOr(metadata->nfcChipIdentification(), value));
    } else if (name == "NfcSecurityIdentificationCode") {
      updated.set(property, textOr(metadata->nfcSecurityIdentificationCode(), value));
    } else {
      updated.set(property, value);
    }
  }
  DeviceConfiguration copy = copyWithNewPropertyToValue(std::move(updated));
  // The pointer is moved only now, since the loop above still reads through it.
  copy.metadata_ = std::move(metadata);
  return copy;
}

std::optional<DevicePropertyValue> DeviceConfiguration::getValueByPropertyName(const std::string& name) const {
  return DevicePropertyToValueExtension::getValueByPropertyName(propertyToValue_, name);
}

std::optional<DeviceProperty> DeviceConfiguration::getPropertyByName(const std::string& name) const {
  for (const auto& [property, value] : propertyToValue_)
    if (property.name == name) return property;
  return std::nullopt;
}

int64_t DeviceConfiguration::getIntByName(const std::string& name) const {
  return DevicePropertyToValueExtension::getIntByName(propertyToValue_, name);
}

std::string DeviceConfiguration::getStringByName(const std::string& name) const {
  const auto value = getValueByPropertyName(name);
  if (!value) throw std::logic_error("No value for data point " + name);
  // Values of other kinds are not turned into text here; a number throws even though toString
  // could print it.
  const auto* text = std::get_if<StringPropertyValue>(&*value);
  if (!text) throw std::logic_error("Data point " + name + " holds no string value");
  return text->value;
}

std::vector<PropertyToValueMap::Entry> DeviceConfiguration::propertyValuePairs() const {
  return {propertyToValue_.begin(), propertyToValue_.end()};
}

std::map<std::string, std::string> DeviceConfiguration::softwareModuleVersions() const {
  // The result is sorted by key, not in data point order. If two data points carry the same key,
  // the later one in map order wins.
  std::map<std::string, std::string> versions;
  for (const auto& [property, value] : propertyToValue_)
    if (property.softwareModuleVersionKey) versions[*property.softwareModuleVersionKey] = halvex::toString(value);
  return versions;
}

std::vector<BrokeredSlaveDeviceConfiguration> DeviceConfiguration::getBrokeredSlaveConfigurations(
    const std::vector<BrokeredSlave>& brokeredSlaves) const {
  std::vector<BrokeredSlaveDeviceConfiguration> slaves;
  // Each slave gets an entry even when none of its values were read, so the result lines up with
  // the given list by index. Data points this configuration does not hold are skipped, and a
  // missing serial number is passed on as none.
  for (const auto& slave : brokeredSlaves) {
    PropertyToValueMap values;
    for (const auto& property : slave.deviceProperties)
      if (auto value = getValue(property)) values.set(property, *value);
    slaves.emplace_back(getValue(slave.serialNumberProperty), std::move(values));
  }
  return slaves;
}

std::string DeviceConfiguration::toString() const {
  std::string text;
  for (const auto& [property, value] : propertyToValue_) {
    // The two NFC identifications are skipped before the line break is added, so they leave no
    // blank line behind. The text stays empty until the first entry is written, which keeps a
    // break from leading it.
    if (property.name == "NfcSecurityIdentificationCode" || property.name == "NfcChipIdentification") continue;
    if (!text.empty()) text += "\n";
    text += property.name + ": " + halvex::toString(value);
  }
  return text;
}

}  // namespace halvex
