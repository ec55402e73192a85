/*
 * Answers what access a data point allows, from its default mode and its modes per physical
 * channel.
 */
#include "domain/profiles/device_profile/device_property.h"

#include <algorithm>

namespace halvex {

// One read-write mode is enough, be it the default or a channel's. A data point that is not
// available anywhere therefore counts as read-only.
bool DeviceProperty::isWritable() const {
  return defaultAccessMode == AccessMode::availableReadWrite ||
         qvBusAccessModes.nfcAccessMode == AccessMode::availableReadWrite ||
         qvBusAccessModes.servicePlugAccessMode == AccessMode::availableReadWrite ||
         qvBusAccessModes.r4AccessMode == AccessMode::availableReadWrite;
}

AccessMode DeviceProperty::getQvBusAccessMode(PhysicalChannel channel) const {
  switch (channel) {
    case PhysicalChannel::nfc: return qvBusAccessModes.nfcAccessMode;
    case PhysicalChannel::servicePlug: return qvBusAccessModes.servicePlugAccessMode;
    case PhysicalChannel::r4: return qvBusAccessModes.r4AccessMode;
  }
  // Reached only by a value outside the enumerators above; it counts as no access.
  return AccessMode::notAvailable;
}

namespace DevicePropertyPhysicalChannelExtension {
bool allAvailableForPhysicalChannel(const std::vector<DeviceProperty>& properties, PhysicalChannel channel) {
  return std::all_of(properties.begin(), properties.end(),
                     [channel](const DeviceProperty& p) { return p.availableOverPhysicalChannel(channel); });
}
}  // namespace DevicePropertyPhysicalChannelExtension

}  // namespace halvex
