#pragma once
#include <string>

namespace halvex {

// Member order matters: the pair selects the log-search event id of a device operation.
enum class HalvexDeviceOperation { read, write };
enum class HalvexDeviceTransferType { nfc, wired };
std::string toString(HalvexDeviceOperation v);     // "HalvexDeviceOperation.read"
std::string toString(HalvexDeviceTransferType v);  // "HalvexDeviceTransferType.wired"

}  // namespace halvex
