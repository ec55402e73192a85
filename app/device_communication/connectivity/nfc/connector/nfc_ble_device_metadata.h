#pragma once
#include <string>

#include "application/log_search/nfc_link_state.h"
#include "domain/device/device_metadata.h"
#include "shared/log_search/log_search_error_id.h"

namespace halvex::nfc {

// The tunnel state as debug lines name it ("QvTunnelState.open"); the log search has its own wire value.
std::string toString(QvTunnelState state);

// The metadata of a device reached over NFC: also its tag chip, the tunnel state, the NFC
// protocol version and the tag id.
class NfcBleDeviceMetadata final : public DeviceMetadata, public HasNfcLinkState {
public:
  struct Nfc {
    DeviceChipType chipType = DeviceChipType::ams;
    QvTunnelState qvTunnelState = QvTunnelState::unknown;
    int nfcProtocolVersion = 0;
    std::string tagId;
  };
  NfcBleDeviceMetadata(DeviceMetadata base, Nfc nfc) : DeviceMetadata(std::move(base)), nfc_(std::move(nfc)) {}

  std::optional<DeviceChipType> chipType() const override { return nfc_.chipType; }
  NfcLinkState nfcLinkState() const override { return {nfc_.qvTunnelState, nfc_.nfcProtocolVersion}; }
  QvTunnelState qvTunnelState() const { return nfc_.qvTunnelState; }
  int nfcProtocolVersion() const { return nfc_.nfcProtocolVersion; }
  const std::string& tagId() const { return nfc_.tagId; }
  // The chip identification, or the tag id where that is missing or only zeroes.
  std::optional<PhysicalPresenceProof> physicalPresenceProof() const override;

private:
  Nfc nfc_;
};

}  // namespace halvex::nfc
