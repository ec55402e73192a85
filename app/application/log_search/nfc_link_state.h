#pragma once
#include "shared/log_search/log_search_error_id.h"

namespace halvex {

// The QV tunnel of an NFC or BLE link as the connection found it.
struct NfcLinkState {
  QvTunnelState qvTunnelState = QvTunnelState::unknown;
  int nfcProtocolVersion = 0;
  bool operator==(const NfcLinkState&) const = default;
};

// Device metadata of a device reached over NFC or BLE also tells its tunnel; the log search reads
// it from any metadata that has it.
class HasNfcLinkState {
public:
  virtual ~HasNfcLinkState() = default;
  virtual NfcLinkState nfcLinkState() const = 0;
};

}  // namespace halvex
