#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_property.h"

namespace halvex {

// The data profile a profile file declares: id and version. Text form "id/version".
struct DataProfile {
  std::string id;
  std::string version;
  std::string toString() const { return id + "/" + version; }
  bool operator==(const DataProfile&) const = default;
};

// A device reached through this device, whose data points are part of this profile.
struct BrokeredSlave {
  enum class Kind { midSensor, generic };
  Kind kind = Kind::generic;
  DataProfile dataProfile;
  DeviceProperty serialNumberProperty;
  std::vector<DeviceProperty> deviceProperties;

  bool isMidSensor() const { return kind == Kind::midSensor; }
};

// One device type's data points. Identity only: no value equality.
class DeviceProfile {
public:
  DeviceProfile(std::string name, std::vector<DeviceProperty> properties, bool useLegacyDataProfile1Identifier,
                std::vector<BrokeredSlave> brokeredSlaves, DeviceProfileOrigin deviceProfileOrigin,
                DataProfile dataProfile);

  const std::string& name() const { return name_; }
  bool useLegacyDataProfile1Identifier() const { return useLegacyDataProfile1Identifier_; }
  const std::vector<BrokeredSlave>& brokeredSlaves() const { return brokeredSlaves_; }
  DeviceProfileOrigin deviceProfileOrigin() const { return deviceProfileOrigin_; }
  const DataProfile& dataProfile() const { return dataProfile_; }

  // Every data point in file order (by first occurrence of its name).
  const std::vector<DeviceProperty>& properties() const { return properties_; }
  std::optional<DeviceProperty> getDevicePropertyByName(const std::string& name) const;
  std::vector<std::string> propertyNames() const;
  // The data points available over the channel, in map order.
  std::vector<DeviceProperty> getQvProperties(PhysicalChannel channel) const;
  // "DeviceQvAddress"; throws InvalidProfileException
  // "Device profile does not contain a property for the device QV address." when missing.
  DeviceProperty qvAddressProperty() const;
  // The values "DeviceQvAddress" takes, position by position in bus address order: its possible
  // values, or 0 to 16 when it has none. Throws like qvAddressProperty.
  std::vector<int64_t> qvAddressPossibleValues() const;

  // "DeviceProfile{_nameToPropertyMap: {A: DeviceProperty{name: A}, ...}}"
  std::string toString() const;

private:
  std::string name_;
  std::vector<DeviceProperty> properties_;
  std::map<std::string, size_t> indexByName_;
  bool useLegacyDataProfile1Identifier_;
  std::vector<BrokeredSlave> brokeredSlaves_;
  DeviceProfileOrigin deviceProfileOrigin_;
  DataProfile dataProfile_;
};

using DeviceProfilePtr = std::shared_ptr<const DeviceProfile>;

}  // namespace halvex
