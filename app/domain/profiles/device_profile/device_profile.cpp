/*
 * Holds the data points of one device type and finds them by name. The constructor fills a list in
 * order of first occurrence and a map from name to list index; no method changes either
 * afterwards, so the indices stay valid. Lookups by name go through the map, while listings walk
 * the list and keep its order.
 */
#include "domain/profiles/device_profile/device_profile.h"

#include "domain/profiles/profile_exception.h"

namespace halvex {

DeviceProfile::DeviceProfile(std::string name, std::vector<DeviceProperty> properties,
                             bool useLegacyDataProfile1Identifier, std::vector<BrokeredSlave> brokeredSlaves,
                             DeviceProfileOrigin deviceProfileOrigin, DataProfile dataProfile)
    : name_(std::move(name)), useLegacyDataProfile1Identifier_(useLegacyDataProfile1Identifier),
      brokeredSlaves_(std::move(brokeredSlaves)), deviceProfileOrigin_(deviceProfileOrigin),
      dataProfile_(std::move(dataProfile)) {
  // A later data point of the same name replaces the earlier one at the earlier one's position.
  for (auto& property : properties) {
    // The index is the size before the append, and the name is copied into the map before the
    // property is moved. Data points A, B, A end as A, B, with A holding the later definition.
    auto [it, inserted] = indexByName_.emplace(property.name, properties_.size());
    if (inserted) properties_.push_back(std::move(property));
    else properties_[it->second] = std::move(property);
  }
}

// Returns a copy, so changing the result does not affect the profile.
std::optional<DeviceProperty> DeviceProfile::getDevicePropertyByName(const std::string& name) const {
  auto it = indexByName_.find(name);
  if (it == indexByName_.end()) return std::nullopt;
  return properties_[it->second];
}

std::vector<std::string> DeviceProfile::propertyNames() const {
  std::vector<std::string> names;
  for (const auto& p : properties_) names.push_back(p.name);
  return names;
}

std::vector<DeviceProperty> DeviceProfile::getQvProperties(PhysicalChannel channel) const {
  std::vector<DeviceProperty> out;
  for (const auto& p : properties_)
    if (p.availableOverPhysicalChannel(channel)) out.push_back(p);
  return out;
}

DeviceProperty DeviceProfile::qvAddressProperty() const {
  auto property = getDevicePropertyByName("DeviceQvAddress");
  if (!property) throw InvalidProfileException("Device profile does not contain a property for the device QV address.");
  return *property;
}

std::vector<int64_t> DeviceProfile::qvAddressPossibleValues() const {
  // Called first so that a profile without the address property throws instead of getting the
  // fallback range.
  const auto property = qvAddressProperty();
  if (property.possibleValues) return *property.possibleValues;
  std::vector<int64_t> positions;
  // Both ends are included, which makes 17 positions.
  for (int64_t i = 0; i <= 16; ++i) positions.push_back(i);
  return positions;
}

std::string DeviceProfile::toString() const {
  std::string text = "DeviceProfile{_nameToPropertyMap: {";
  for (size_t i = 0; i < properties_.size(); ++i)
    text += (i ? ", " : "") + properties_[i].name + ": " + properties_[i].toString();
  return text + "}}";
}

}  // namespace halvex
