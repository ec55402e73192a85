/*
 * Translates group roles to and from the cloud's texts through one table, and gives the text forms
 * of identifiers and platforms.
 */
#include "application/cloud_communication/cloud_services.h"

#include "shared/exceptions/state_error.h"

namespace halvex::cloud {
namespace {
struct RoleText {
  HalvexCloudGroupRole role;
  const char* text;
};
// Rows must stay in the order of HalvexCloudGroupRole, because wireText uses the enum value as
// index: deviceGuest is 2 and reads the third row.
constexpr RoleText kGroupRoles[] = {
    {HalvexCloudGroupRole::deviceAdmin, "DEVICE_ADMIN"},
    {HalvexCloudGroupRole::deviceMaintenance, "DEVICE_MAINTENANCE"},
    {HalvexCloudGroupRole::deviceGuest, "DEVICE_GUEST"},
    {HalvexCloudGroupRole::cloudDeviceOwner, "CLOUD_DEVICE_OWNER"},
    {HalvexCloudGroupRole::cloudDeviceViewer, "CLOUD_DEVICE_VIEWER"},
};
}  // namespace

std::string wireText(HalvexCloudGroupRole role) { return kGroupRoles[static_cast<size_t>(role)].text; }

HalvexCloudGroupRole groupRoleFromApiValue(const std::string& text) {
  for (const auto& r : kGroupRoles)
    if (text == r.text) return r.role;
  throw ArgumentError("No HalvexCloudGroupRole for " + text);
}

std::string HalvexIdentifier::toString() const {
  // dbSynced has three outcomes: the outer test separates null from a set value, the inner one
  // reads that value.
  return "HalvexIdentifier(idStr: " + idStr + ", identifier: " + identifier +
         ", dbSynced: " + (dbSynced ? (*dbSynced ? "true" : "false") : "null") + ")";
}

std::string pathText(AppPlatform platform) {
  switch (platform) {
    case AppPlatform::android: return "android";
    case AppPlatform::ios: return "ios";
    case AppPlatform::windows: return "windows";
    case AppPlatform::linuxDesktop: return "linux";
  }
  return "linux";
}

}  // namespace halvex::cloud
