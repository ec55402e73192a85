/*
 * Joins the answers of a device's own virtual getters into one line of text; metadata and profile
 * must not be null.
 */
#include "device_communication/device/halvex_device.h"

namespace halvex {

std::string HalvexDevice::toString() const {
  return "HalvexDevice{physicalChannel: " + nameOf(physicalChannel()) + ", metadata: " + metadata()->toString() +
         ", deviceProfile: " + deviceProfile()->name() + "}";
}

}  // namespace halvex
