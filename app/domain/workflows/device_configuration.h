#pragma once
#include <chrono>
#include <optional>

#include "domain/device/correlation_id.h"
#include "domain/device/device_metadata.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/device_profile/property_to_value_map.h"

namespace halvex {

// The values of one device, with what identifies where they came from. Immutable: changes give
// copies.
class DeviceConfiguration {
public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Creation time now, a new random correlation id.
  DeviceConfiguration(DeviceMetadataPtr metadata, DeviceProfilePtr deviceProfile, PhysicalChannel physicalChannel,
                      PropertyToValueMap propertyToValue);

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
  // The same values with another device's metadata (the device a write reached).
  DeviceConfiguration updateMetadata(DeviceMetadataPtr metadata) const;
  std::optional<DevicePropertyValue> getValue(const DeviceProperty& property) const {
    return propertyToValue_.get(property);
  }

private:
  PropertyToValueMap propertyToValue_;
  TimePoint creationTime_;
  DeviceProfilePtr deviceProfile_;
  CorrelationId correlationId_;
  DeviceMetadataPtr metadata_;
  PhysicalChannel physicalChannel_;
};

}  // namespace halvex
