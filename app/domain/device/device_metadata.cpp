/*
 * Holds a connected device's identity, fixed at construction, and derives a file name part, a
 * cloud proof and a descriptive text from it.
 */
#include "domain/device/device_metadata.h"

namespace halvex {

DeviceMetadata::DeviceMetadata(std::string deviceType, SerialNumber serialNumber, bool isPowered,
                               DeviceProfileOrigin deviceProfileOrigin, std::optional<DeviceVersion> deviceVersion,
                               std::optional<FirmwareVersion> firmwareVersion,
                               std::optional<std::string> nfcChipIdentification,
                               std::optional<std::string> nfcSecurityIdentificationCode)
    : deviceType_(std::move(deviceType)), serialNumber_(std::move(serialNumber)), isPowered_(isPowered),
      deviceProfileOrigin_(deviceProfileOrigin), deviceVersion_(std::move(deviceVersion)),
      firmwareVersion_(std::move(firmwareVersion)), nfcChipIdentification_(std::move(nfcChipIdentification)),
      nfcSecurityIdentificationCode_(std::move(nfcSecurityIdentificationCode)) {}

// Other characters stay as they are, so "AB/1\X" becomes "AB1X" and a type made only of separators
// becomes empty.
std::string DeviceMetadata::deviceTypeForFileName() const {
  std::string out;
  for (char c : deviceType_)
    if (c != '/' && c != '\\') out += c;
  return out;
}

std::optional<PhysicalPresenceProof> DeviceMetadata::physicalPresenceProof() const {
  // Both identifications must be set; with just one the result is none, so no caller gets a
  // half-filled pair.
  if (!nfcChipIdentification_ || !nfcSecurityIdentificationCode_) return std::nullopt;
  return PhysicalPresenceProof{*nfcChipIdentification_, *nfcSecurityIdentificationCode_};
}

std::string DeviceMetadata::toString() const {
  // The qualified halvex::toString is needed because this member hides the namespace function of
  // that name. The two NFC identifications are left out of the text.
  return "DeviceMetadata{deviceType: " + deviceType_ + ", serialNumber: " + serialNumber_.toString() +
         ", isPowered: " + (isPowered_ ? "true" : "false") + ", deviceProfileOrigin: " + halvex::toString(deviceProfileOrigin_) +
         ", deviceVersion: " + (deviceVersion_ ? deviceVersion_->toString() : "null") +
         ", firmwareVersion: " + (firmwareVersion_ ? firmwareVersion_->toString() : "null") + "}";
}

}  // namespace halvex
