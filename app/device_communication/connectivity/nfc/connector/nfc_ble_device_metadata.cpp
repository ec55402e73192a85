/*
 * Names tunnel states for debug lines and builds the physical presence proof of a device reached
 * over NFC from its chip identification and security code, with the tag id as substitute for an
 * unusable chip identification.
 */
#include "device_communication/connectivity/nfc/connector/nfc_ble_device_metadata.h"

#include <algorithm>

#include "device_communication/device/device_metadata_kinds.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {

std::string toString(QvTunnelState state) {
  switch (state) {
    case QvTunnelState::open: return "QvTunnelState.open";
    case QvTunnelState::locked: return "QvTunnelState.locked";
    case QvTunnelState::offline: return "QvTunnelState.offline";
    case QvTunnelState::unknown: return "QvTunnelState.unknown";
  }
  return "";
}

std::optional<PhysicalPresenceProof> NfcBleDeviceMetadata::physicalPresenceProof() const {
  auto chip = nfcChipIdentification();
  // The empty check matters because all_of is true for an empty range: "0000" gives way to the tag
  // id, while an empty string is passed on as it is.
  const bool onlyZeroes = chip && !chip->empty() && std::all_of(chip->begin(), chip->end(), [](char c) { return c == '0'; });
  if (!chip || onlyZeroes) chip = nfc_.tagId;
  static const auto logger = logging::LoggerFactoryInstance::getLoggerByName("NfcBleDeviceMetadata");
  return physicalPresenceProofFrom(chip, nfcSecurityIdentificationCode(), *logger);
}

}  // namespace halvex::nfc
