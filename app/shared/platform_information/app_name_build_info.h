#pragma once
#include <string>

#include "shared/env/shared_env.h"

namespace halvex::platform_information {

// The display form of an application name with the build information: the cloud target's text
// unless it is prod, then the build kind's text unless it is release ("Ovrella UAT Dev").
class AppNameBuildInfo {
public:
  static std::string appendBuildInfo(const std::string& name, env::HalvexCloudTarget target, env::AppKind kind);
  static std::string appendAppKind(const std::string& name, env::AppKind kind);
};

}  // namespace halvex::platform_information
