/*
 * Names device operations and transfer types; each function tests one enumerator, so any other
 * value gets the second text.
 */
#include "domain/device/device_operation.h"

namespace halvex {

std::string toString(HalvexDeviceOperation v) {
  return v == HalvexDeviceOperation::read ? "HalvexDeviceOperation.read" : "HalvexDeviceOperation.write";
}

std::string toString(HalvexDeviceTransferType v) {
  return v == HalvexDeviceTransferType::nfc ? "HalvexDeviceTransferType.nfc" : "HalvexDeviceTransferType.wired";
}

}  // namespace halvex
