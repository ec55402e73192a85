#pragma once
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "domain/device/device_metadata.h"
#include "halvex_logging/logger.h"

namespace halvex {

class HalvexDevice;

// Metadata of a simulated device: type, serial number, power state and profile origin only.
class SimulatedDeviceMetadata final : public DeviceMetadata {
public:
  SimulatedDeviceMetadata(std::string deviceType, SerialNumber serialNumber, bool isPowered, DeviceProfileOrigin origin)
      : DeviceMetadata(std::move(deviceType), std::move(serialNumber), isPowered, origin) {}
  bool operator==(const SimulatedDeviceMetadata& other) const;
};

// Recorded with events when no device is connected.
class NoDeviceMetadata final : public DeviceMetadata {
public:
  NoDeviceMetadata() : DeviceMetadata("", SerialNumber::unknown(), true, DeviceProfileOrigin::assets) {}
  bool operator==(const NoDeviceMetadata& other) const;
};

// The presence proof from a chip identification and a security code: none (with the debug line
// naming why) when either is missing or only "0"s or only "F"s.
std::optional<PhysicalPresenceProof> physicalPresenceProofFrom(const std::optional<std::string>& chipIdentification,
                                                               const std::optional<std::string>& securityCode,
                                                               const logging::Logger& logger);

std::string chipNameOf(DeviceChipType type);  // "AMS", "PANASONIC", "NXP"
namespace DeviceChipTypeFactory {
// Exact, case-sensitive match of the chip name.
std::optional<DeviceChipType> withName(const std::string& name);
}  // namespace DeviceChipTypeFactory

// What the NFC protocol query of a tag answered. Members compare by identity.
class NfcProtocolQueryResult {
public:
  static const NfcProtocolQueryResult unpowered, unsupported, version1, version2, version3;
  // The first member whose version equals the byte; unsupported when none does (0 gives unpowered).
  static const NfcProtocolQueryResult& getVersionFromByte(int value);

  int protocolVersion() const { return protocolVersion_; }
  std::optional<int> datapoolId() const { return datapoolId_; }
  int offset() const { return offset_; }
  std::string toString() const;  // "NfcProtocolQueryResult.version2"
  bool operator==(const NfcProtocolQueryResult& other) const { return this == &other; }

private:
  NfcProtocolQueryResult(const char* name, int version, std::optional<int> datapoolId, int offset)
      : name_(name), protocolVersion_(version), datapoolId_(datapoolId), offset_(offset) {}
  const char* name_;
  int protocolVersion_;
  std::optional<int> datapoolId_;
  int offset_;
};

// Fills the metadata of a connected device from its own data points.
namespace DeviceMetadataReader {
// Throws GeneralDeviceCommunicationException without message when the profile has no serial
// number data point or the type or serial number cannot be read; device failures pass through.
QCoro::Task<DeviceMetadataPtr> read(std::shared_ptr<HalvexDevice> device);
}  // namespace DeviceMetadataReader

}  // namespace halvex
