#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_property_value.h"
#include "domain/profiles/device_profile/property_enums.h"
#include "domain/profiles/device_profile/qv_operation.h"
#include "domain/profiles/device_profile/string_property_encoder_decoder.h"

namespace halvex {

// Identifier pair of a data point for the cloud.
struct DevicePropertyId {
  std::string datapointId;
  std::string qualifiedId;

  static DevicePropertyId forLegacyDataProfile1(const std::string& datapointId, const std::string& subprofileId) {
    return {datapointId, subprofileId + "." + datapointId};
  }
  bool operator==(const DevicePropertyId&) const = default;
};

// Access per physical channel, in channel order.
struct QvBusAccessModes {
  AccessMode nfcAccessMode = AccessMode::notAvailable;
  AccessMode servicePlugAccessMode = AccessMode::notAvailable;
  AccessMode r4AccessMode = AccessMode::notAvailable;
  bool operator==(const QvBusAccessModes&) const = default;
};

struct CloudParameters {
  bool sendToCloud = true;
  bool privacy = false;
  DevicePropertyId devicePropertyId;
  std::optional<std::string> softwareModuleVersionKey;
};

// One data point of a device type. Equal (and hashed) by name alone, so maps keyed by it are in
// effect keyed by name.
struct DeviceProperty {
  std::string name{};
  PropertyType type = PropertyType::integer;
  StringCodingPtr stringPropertyEncoderDecoder = Latin1EncoderDecoder::instance();
  PropertyAccessMode propertyAccessMode = PropertyAccessMode::notOnDevice;
  int64_t dataBlockIndex = 0;
  std::optional<int64_t> eepromOffset{};
  int64_t numberOfBytes = 0;
  bool isSigned = false;  // two's complement ("signed" in the profile)
  std::optional<int64_t> poolId{};
  std::optional<DevicePropertyValue> defaultValue{};
  DevicePropertyId devicePropertyId{};
  bool sendToCloud = true;
  bool refreshOnConfigurationWrite = true;
  std::optional<int64_t> nfcChipSilenceTriggerValue{};
  bool closeNfcConnectionOnWrite = false;
  std::optional<QvOperation> readOperation{};
  std::optional<QvOperation> writeOperation{};
  bool privacy = false;
  std::optional<double> offset{};
  std::optional<double> scaling{};
  int64_t decimalPlaces = 0;
  std::optional<BaseType> cloudUploadType{};
  std::optional<std::string> softwareModuleVersionKey{};
  QvBusAccessModes qvBusAccessModes{};
  std::optional<std::vector<int64_t>> possibleValues{};
  AccessMode defaultAccessMode = AccessMode::notAvailable;

  bool isWritable() const;
  bool isReadOnly() const { return !isWritable(); }
  bool isPhysical() const { return propertyAccessMode != PropertyAccessMode::notOnDevice; }
  AccessMode getQvBusAccessMode(PhysicalChannel channel) const;
  bool availableOverPhysicalChannel(PhysicalChannel channel) const {
    return getQvBusAccessMode(channel) != AccessMode::notAvailable;
  }

  // "DeviceProperty{name: X}"
  std::string toString() const { return "DeviceProperty{name: " + name + "}"; }
  bool operator==(const DeviceProperty& other) const { return name == other.name; }
};

namespace DevicePropertyPhysicalChannelExtension {
// True when every data point is available over the channel (true for none).
bool allAvailableForPhysicalChannel(const std::vector<DeviceProperty>& properties, PhysicalChannel channel);
}  // namespace DevicePropertyPhysicalChannelExtension

}  // namespace halvex

template <>
struct std::hash<halvex::DeviceProperty> {
  size_t operator()(const halvex::DeviceProperty& p) const { return std::hash<std::string>{}(p.name); }
};
