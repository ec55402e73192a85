#pragma once
#include <optional>

#include "domain/profiles/device_profile/device_profile.h"
#include "nfc_simulator/tunnel_device.h"

namespace nfcsim {

// The bus command with which a device of this profile switches its NFC interface off: the write
// of the data point that carries a chip-silence trigger value, carrying that value ([op code,
// parameters...]); none when the profile has no such data point.
std::optional<Bytes> nfcSilencingCommandOf(const halvex::DeviceProfile& profile);

}  // namespace nfcsim
