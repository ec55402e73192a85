/*
 * Builds the program's web addresses from the cloud configuration and the build settings. The
 * redirect links ask for the current configuration at each call, so they follow an override at
 * once, while the maintenance status and privacy links come straight from the build settings and
 * do not.
 */
#include "application/env/env.h"

#include "application/env/cloud_configuration.h"

#include "build_config.h"

namespace halvex::env {
std::string Env::corvanBffBaseUrl() { return CloudConfiguration::current().bffBaseUrl; }

std::string Env::halvexCloudBaseUrl() { return CloudConfiguration::current().cloudBaseUrl; }

std::string HalvexUrls::cloudMaintenanceStatusUrl() { return build::kCloudMaintenanceStatusUrl; }
std::string HalvexUrls::privacyPolicyUrl() { return std::string(build::kMakerWebsiteUrl) + "/privacy"; }

// The language code is appended as given: "de" ends the address in "?lang=de".
std::string HalvexUrls::redirectVudActivationUrl(const std::string& languageCode) {
  return Env::corvanBffBaseUrl() + "/redirect/vud-documentation?lang=" + languageCode;
}

std::string HalvexUrls::redirectDeleteAccountUrl() { return Env::corvanBffBaseUrl() + "/redirect/delete-account"; }

std::string HalvexUrls::redirectAccountSettingsUrl() {
  return Env::corvanBffBaseUrl() + "/redirect/account-settings";
}

std::string HalvexUrls::windowVersionUpdateUrl() { return Env::corvanBffBaseUrl() + "/redirect/download-app/windows"; }

}  // namespace halvex::env
