#pragma once
#include <memory>
#include <optional>
#include <string>

#include "domain/device/device_version.h"
#include "domain/device/firmware_version.h"
#include "domain/device/serial_number.h"
#include "domain/profiles/device_profile/property_enums.h"

namespace halvex {

// The device's identity towards the cloud.
struct PhysicalPresenceProof {
  std::string nfcChipIdentification;
  std::string nfcSecurityIdentificationCode;
  bool operator==(const PhysicalPresenceProof&) const = default;
};

// The tag chip of an NFC device.
enum class DeviceChipType { ams, panasonic, nxp };

// Identifies a connected device. The link kinds derive from it.
class DeviceMetadata {
public:
  DeviceMetadata(std::string deviceType, SerialNumber serialNumber, bool isPowered,
                 DeviceProfileOrigin deviceProfileOrigin, std::optional<DeviceVersion> deviceVersion = std::nullopt,
                 std::optional<FirmwareVersion> firmwareVersion = std::nullopt,
                 std::optional<std::string> nfcChipIdentification = std::nullopt,
                 std::optional<std::string> nfcSecurityIdentificationCode = std::nullopt);
  virtual ~DeviceMetadata() = default;

  const std::string& deviceType() const { return deviceType_; }
  const SerialNumber& serialNumber() const { return serialNumber_; }
  bool isPowered() const { return isPowered_; }
  DeviceProfileOrigin deviceProfileOrigin() const { return deviceProfileOrigin_; }
  const std::optional<DeviceVersion>& deviceVersion() const { return deviceVersion_; }
  const std::optional<FirmwareVersion>& firmwareVersion() const { return firmwareVersion_; }
  const std::optional<std::string>& nfcChipIdentification() const { return nfcChipIdentification_; }
  const std::optional<std::string>& nfcSecurityIdentificationCode() const { return nfcSecurityIdentificationCode_; }

  // The type without "/" and "\" (for report and file names).
  std::string deviceTypeForFileName() const;
  // The tag chip of a device reached over NFC or BLE; none for the other links.
  virtual std::optional<DeviceChipType> chipType() const { return std::nullopt; }
  // Both NFC identifications when present; kinds refine it.
  virtual std::optional<PhysicalPresenceProof> physicalPresenceProof() const;
  // "DeviceMetadata{deviceType: ..., serialNumber: ..., isPowered: ..., deviceProfileOrigin: ...,
  // deviceVersion: ..., firmwareVersion: ...}"
  std::string toString() const;

private:
  std::string deviceType_;
  SerialNumber serialNumber_;
  bool isPowered_;
  DeviceProfileOrigin deviceProfileOrigin_;
  std::optional<DeviceVersion> deviceVersion_;
  std::optional<FirmwareVersion> firmwareVersion_;
  std::optional<std::string> nfcChipIdentification_;
  std::optional<std::string> nfcSecurityIdentificationCode_;
};

using DeviceMetadataPtr = std::shared_ptr<const DeviceMetadata>;

}  // namespace halvex
