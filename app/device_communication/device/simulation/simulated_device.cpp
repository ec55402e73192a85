/*
 * Plays a device from its profile alone: default values become the configuration, and type name
 * and serial number for the metadata are picked from those values. Writes replace the
 * configuration, which later reads answer. The metadata is built once in the constructor, so
 * writing a type or serial data point does not change it.
 */
#include "device_communication/device/simulation/simulated_device.h"

#include <algorithm>

namespace halvex {
namespace {

PropertyToValueMap simulatedValues(const DeviceProfile& profile) {
  PropertyToValueMap values;
  for (const auto& p : profile.properties()) {
    const bool onTunnel = p.propertyAccessMode == PropertyAccessMode::qvTunnel || p.propertyAccessMode == PropertyAccessMode::both;
    // A data point without a default gets no entry at all, and a later write does not add one.
    if (onTunnel && p.defaultValue) values.set(p, *p.defaultValue);
  }
  return values;
}

std::shared_ptr<const SimulatedDeviceMetadata> metadataFor(const DeviceProfile& profile, const PropertyToValueMap& values,
                                                                 bool isPowered) {
  static const std::vector<std::string> typeNames = {"HalvexString", "DeviceHalvexString", "DeviceType", "DeviceTypeCode"};
  std::string deviceType = "Simulated Device";
  // The first match in the order of the map decides, not the order of typeNames; without a match
  // the generic text stays.
  for (const auto& [property, value] : values) {
    if (std::find(typeNames.begin(), typeNames.end(), property.name) == typeNames.end()) continue;
    // A number held by a type data point is shown by its text form.
    deviceType = std::holds_alternative<StringPropertyValue>(value) ? std::get<StringPropertyValue>(value).value : toString(value);
    break;
  }
  SerialNumber serial = SerialNumber::unknown();
  // A value of another kind under this name is passed over, which leaves the serial number
  // unknown.
  for (const auto& [property, value] : values)
    if (property.name == "DeviceQvSerialNumber")
      if (auto* s = std::get_if<SerialNumberPropertyValue>(&value)) serial = s->value;
  return std::make_shared<const SimulatedDeviceMetadata>(deviceType, serial, isPowered, profile.deviceProfileOrigin());
}

}  // namespace

// The parameter is moved from first, so the later initializers read the member deviceProfile_.
// They rely on the declaration order in the class: profile, then metadata, then configuration.
SimulatedDevice::SimulatedDevice(DeviceProfilePtr deviceProfile, bool isPowered, PhysicalChannel physicalChannel,
                                 UiProfile uiProfile)
    : deviceProfile_(std::move(deviceProfile)),
      uiProfile_(std::move(uiProfile)),
      metadata_(metadataFor(*deviceProfile_, simulatedValues(*deviceProfile_), isPowered)),
      configuration_(metadata_, deviceProfile_, physicalChannel, simulatedValues(*deviceProfile_)) {}

QCoro::Task<DeviceConfiguration> SimulatedDevice::readConfiguration(std::vector<DeviceProperty>) {
  DeviceConfiguration current = configuration_;
  co_return current;
}

QCoro::Task<PropertyToValueMap> SimulatedDevice::writeConfiguration(PropertyToValueMap values) {
  configuration_ = configuration_.updateProperties(values);
  PropertyToValueMap written = values;
  co_return written;
}

// The channel given at creation does not count here, since physicalChannel() answers the same for
// all simulated devices. Metadata is compared by content, not by pointer.
bool SimulatedDevice::operator==(const SimulatedDevice& other) const {
  return deviceProfile_ == other.deviceProfile_ && uiProfile_ == other.uiProfile_ &&
         physicalChannel() == other.physicalChannel() &&
         configuration_.propertyToValue() == other.configuration_.propertyToValue() && *metadata_ == *other.metadata_;
}

}  // namespace halvex
