/*
 * Builds one fixed DeviceConfiguration, a controller with two sub-devices, for tests that need
 * something to upload. Properties are made afresh wherever they are needed, once in the profile's
 * slaves and again as keys of the values, so both places must use the same helper and the same
 * name to match.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "domain/workflows/device_configuration.h"

namespace halvex::test {

inline DeviceProperty cloudProperty(const std::string& name) {
  DeviceProperty p{.name = name};
  p.cloudUploadType = BaseType::int_;
  // The upload carries the value under the second part: temp goes up as sub.temp.
  p.devicePropertyId = {name, "sub." + name};
  return p;
}

inline DeviceProperty serialProperty(const std::string& name) {
  DeviceProperty p{.name = name};
  p.type = PropertyType::serial;
  return p;
}

// A controller brokering two sensors, each with its own serial number and a value.
inline DeviceConfiguration brokerConfiguration() {
  std::vector<BrokeredSlave> slaves;
  for (const std::string n : {"1", "2"}) {
    BrokeredSlave s;
    s.dataProfile = {"sensor", "1"};
    s.serialNumberProperty = serialProperty("serial" + n);
    s.deviceProperties = {cloudProperty("flow" + n)};
    slaves.push_back(s);
  }
  // The profile's own property list is empty; temp reaches the upload through the values alone.
  auto profile = std::make_shared<DeviceProfile>("P", std::vector<DeviceProperty>{}, false, slaves,
                                                 DeviceProfileOrigin::assets, DataProfile{"broker", "3"});
  auto metadata = std::make_shared<DeviceMetadata>("Type/X", SerialNumber::fromString("12345-67890-123-456"), true,
                                                   DeviceProfileOrigin::assets, std::nullopt, std::nullopt,
                                                   "04A1B2C3D4E5F6", "SIC-7");
  PropertyToValueMap values;
  values.set(cloudProperty("temp"), NumberPropertyValue{21});
  values.set(serialProperty("serial1"), StringPropertyValue{"SENSOR-1"});
  values.set(serialProperty("serial2"), StringPropertyValue{"SENSOR-2"});
  values.set(cloudProperty("flow1"), NumberPropertyValue{7});
  values.set(cloudProperty("flow2"), NumberPropertyValue{8});
  return DeviceConfiguration(metadata, profile, PhysicalChannel::nfc, values);
}

}  // namespace halvex::test
