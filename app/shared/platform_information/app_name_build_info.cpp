/*
 * Builds the display name by adding suffixes, each after a space: first the cloud target unless it
 * is prod, then the app kind unless it is release. A prod release keeps the plain name.
 */
#include "shared/platform_information/app_name_build_info.h"

namespace halvex::platform_information {

std::string AppNameBuildInfo::appendBuildInfo(const std::string& name, env::HalvexCloudTarget target, env::AppKind kind) {
  std::string withTarget = target == env::HalvexCloudTarget::prod ? name : name + " " + env::cloudTargetDisplayText(target);
  return appendAppKind(withTarget, kind);
}

std::string AppNameBuildInfo::appendAppKind(const std::string& name, env::AppKind kind) {
  return kind == env::AppKind::release ? name : name + " " + env::appKindDisplayText(kind);
}

}  // namespace halvex::platform_information
