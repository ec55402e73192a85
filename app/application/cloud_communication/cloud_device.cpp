/*
 * Builds one-line texts of the cloud records by joining their fields; flags print as true or
 * false.
 */
#include "application/cloud_communication/cloud_device.h"

namespace halvex::cloud {

std::string HalvexCloudDevice::toString() const {
  // A missing owner id prints as null, so it can be told from an empty one, which prints nothing
  // after its label.
  return "HalvexCloudDevice(deviceId: " + deviceId + ", hasOwner: " + (hasOwner ? "true" : "false") +
         ", ownerId: " + ownerId.value_or("null") +
         ", claimingProtectionActive: " + (claimingProtectionActive ? "true" : "false") + ")";
}

std::string ClaimingClearance::toString() const {
  return "ClaimingClearance(code: " + code + ", validForMinutes: " + std::to_string(validForMinutes) + ")";
}

std::string ClaimingResponse::toString() const {
  return "ClaimingResponse(id: " + id + ", displayName: " + displayName + ", serialNumber: " + serialNumber + ")";
}

}  // namespace halvex::cloud
