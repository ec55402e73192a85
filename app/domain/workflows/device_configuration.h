#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/device/correlation_id.h"
#include "domain/device/device_metadata.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "domain/workflows/brokered_slave_device_configuration.h"

namespace halvex {

// Look-ups on a bare value map. By name they walk the entries in order and the first of the
// name (exact, case-sensitive) wins.
namespace DevicePropertyToValueExtension {
// The same data points with values of the same kind and equal inner values, in any order.
bool equals(const PropertyToValueMap& a, const PropertyToValueMap& b);
std::optional<DevicePropertyValue> getValueByPropertyName(const PropertyToValueMap& map, const std::string& name);
// The number value truncated toward zero; throws std::logic_error when there is no entry of the
// name, it is no number, or it holds no integer (NaN, infinite, out of range).
int64_t getIntByName(const PropertyToValueMap& map, const std::string& name);
}  // namespace DevicePropertyToValueExtension

// The values of one device, with what identifies where they came from. Immutable: changes give
// copies.
class DeviceConfiguration {
public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Creation time now, a new random correlation id.
  DeviceConfiguration(DeviceMetadataPtr metadata, DeviceProfilePtr deviceProfile, PhysicalChannel physicalChannel,
                      PropertyToValueMap propertyToValue);

  // `base` in its order with every entry of `overlay` over it; data points only in the overlay are
  // appended. A new configuration: new creation time and correlation id.
  static DeviceConfiguration merge(DeviceMetadataPtr metadata, DeviceProfilePtr deviceProfile,
                                   PhysicalChannel physicalChannel, const PropertyToValueMap& base,
                                   const PropertyToValueMap& overlay);

  const PropertyToValueMap& propertyToValue() const { return propertyToValue_; }
  TimePoint creationTime() const { return creationTime_; }
  const DeviceProfilePtr& deviceProfile() const { return deviceProfile_; }
  const CorrelationId& correlationId() const { return correlationId_; }
  const DeviceMetadataPtr& metadata() const { return metadata_; }
  PhysicalChannel physicalChannel() const { return physicalChannel_; }

  // Same time, correlation id, metadata, profile and channel; the given values.
  DeviceConfiguration copyWithNewPropertyToValue(PropertyToValueMap propertyToValue) const;
  // Data points already present take the given value when there is one; none are added.
  DeviceConfiguration updateProperties(const PropertyToValueMap& values) const;
  // The entries whose data point satisfies the predicate, in order.
  DeviceConfiguration whereProperty(const std::function<bool(const DeviceProperty&)>& predicate) const;
  // The metadata of the device a write reached; the identity data points (type, serial number,
  // firmware, NFC identifications) take its values, so the configuration states what that device
  // reported about itself.
  DeviceConfiguration updateMetadata(DeviceMetadataPtr metadata) const;

  std::optional<DevicePropertyValue> getValue(const DeviceProperty& property) const {
    return propertyToValue_.get(property);
  }
  // By name: the first entry of the name in map order (exact, case-sensitive).
  std::optional<DevicePropertyValue> getValueByPropertyName(const std::string& name) const;
  std::optional<DeviceProperty> getPropertyByName(const std::string& name) const;
  // Throws std::logic_error as DevicePropertyToValueExtension::getIntByName.
  int64_t getIntByName(const std::string& name) const;
  // The text of a string value; throws std::logic_error when there is none of the name or it is of another kind.
  std::string getStringByName(const std::string& name) const;

  std::vector<DeviceProperty> properties() const { return propertyToValue_.keys(); }
  std::vector<PropertyToValueMap::Entry> propertyValuePairs() const;
  // Software-module version key -> the value's text, for the data points that carry a key.
  std::map<std::string, std::string> softwareModuleVersions() const;
  // One per slave, in the given order: the value of its serial-number data point and the values
  // of its data points that this configuration holds, in the slave's order.
  std::vector<BrokeredSlaveDeviceConfiguration> getBrokeredSlaveConfigurations(
      const std::vector<BrokeredSlave>& brokeredSlaves) const;

  // Equal value maps; order, metadata, profile, time, correlation id and channel play no part.
  bool operator==(const DeviceConfiguration& other) const { return propertyToValue_ == other.propertyToValue_; }
  // "<name>: <value>" per entry in map order, joined by "\n", without the two NFC identifications.
  std::string toString() const;

private:
  PropertyToValueMap propertyToValue_;
  TimePoint creationTime_;
  DeviceProfilePtr deviceProfile_;
  CorrelationId correlationId_;
  DeviceMetadataPtr metadata_;
  PhysicalChannel physicalChannel_;
};

}  // namespace halvex
