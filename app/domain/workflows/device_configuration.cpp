#include "domain/workflows/device_configuration.h"

#include "shared/async/clock.h"

namespace halvex {

DeviceConfiguration::DeviceConfiguration(DeviceMetadataPtr metadata, DeviceProfilePtr deviceProfile,
                                         PhysicalChannel physicalChannel, PropertyToValueMap propertyToValue)
    : propertyToValue_(std::move(propertyToValue)), creationTime_(Clock::current().now()),
      deviceProfile_(std::move(deviceProfile)), correlationId_(CorrelationId::createRandom()),
      metadata_(std::move(metadata)), physicalChannel_(physicalChannel) {}

DeviceConfiguration DeviceConfiguration::copyWithNewPropertyToValue(PropertyToValueMap propertyToValue) const {
  DeviceConfiguration copy = *this;
  copy.propertyToValue_ = std::move(propertyToValue);
  return copy;
}

DeviceConfiguration DeviceConfiguration::updateProperties(const PropertyToValueMap& values) const {
  PropertyToValueMap updated;
  for (const auto& [property, value] : propertyToValue_) updated.set(property, values.get(property).value_or(value));
  return copyWithNewPropertyToValue(std::move(updated));
}

DeviceConfiguration DeviceConfiguration::updateMetadata(DeviceMetadataPtr metadata) const {
  DeviceConfiguration copy = *this;
  copy.metadata_ = std::move(metadata);
  return copy;
}

}  // namespace halvex
