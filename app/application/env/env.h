#pragma once
#include <string>

namespace halvex::env {

// The build's endpoints, checked once on first use (a malformed build setting fails loudly).
class Env {
public:
  static const std::string& corvanBffBaseUrl();
  static const std::string& halvexCloudBaseUrl();
};

// Fixed links the program opens or shows.
class HalvexUrls {
public:
  static std::string cloudMaintenanceStatusUrl();
  static std::string redirectVudActivationUrl(const std::string& languageCode);
  static std::string redirectDeleteAccountUrl();
  static std::string redirectAccountSettingsUrl();
  static std::string windowVersionUpdateUrl();
};

}  // namespace halvex::env
