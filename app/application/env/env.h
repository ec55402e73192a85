#pragma once
#include <string>

namespace halvex::env {

// The cloud endpoints of the current cloud configuration (build settings or its file), checked
// when the configuration is read (a malformed one fails loudly).
class Env {
public:
  static std::string corvanBffBaseUrl();
  static std::string halvexCloudBaseUrl();
};

// Fixed links the program opens or shows.
class HalvexUrls {
public:
  static std::string cloudMaintenanceStatusUrl();
  static std::string redirectVudActivationUrl(const std::string& languageCode);
  static std::string redirectDeleteAccountUrl();
  static std::string redirectAccountSettingsUrl();
  static std::string windowVersionUpdateUrl();
  static std::string privacyPolicyUrl();
};

}  // namespace halvex::env
