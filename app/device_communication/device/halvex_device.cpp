#include "device_communication/device/halvex_device.h"

namespace halvex {

std::string toString(HalvexDeviceOperation v) {
  return v == HalvexDeviceOperation::read ? "HalvexDeviceOperation.read" : "HalvexDeviceOperation.write";
}

std::string toString(HalvexDeviceTransferType v) {
  return v == HalvexDeviceTransferType::nfc ? "HalvexDeviceTransferType.nfc" : "HalvexDeviceTransferType.wired";
}

std::string HalvexDevice::toString() const {
  return "HalvexDevice{physicalChannel: " + nameOf(physicalChannel()) + ", metadata: " + metadata()->toString() +
         ", deviceProfile: " + deviceProfile()->name() + "}";
}

}  // namespace halvex
