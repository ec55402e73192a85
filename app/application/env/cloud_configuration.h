#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace halvex::env {

// Where the cloud is and how this program identifies itself there. Taken from the build settings;
// a JSON file named by the environment variable HALVEX_CLOUD_CONFIG replaces any of them (the fake
// cloud writes one), so no secret needs to be in the sources.
struct CloudConfiguration {
  std::string identityProviderUrl;
  std::string apiAudience;
  std::string desktopClientId;
  std::string desktopClientSecret;
  std::string m2mClientId;
  std::string m2mClientSecret;
  std::string cloudBaseUrl;
  std::string bffBaseUrl;
  std::string brokerId;
  // Hosts a per-device API endpoint from the broker may name; it must use https.
  std::vector<std::string> deviceApiHosts;
  // Lets per-device endpoints on a loopback address use plain http: for the fake cloud only.
  bool allowLoopbackDeviceApi = false;

  static CloudConfiguration fromBuildSettings();
  // Keys as the member names; absent keys keep the value of `base`. Throws StateError on a file
  // that is not such an object or names an endpoint that is not an absolute http(s) address.
  static CloudConfiguration fromJson(const nlohmann::json& json, CloudConfiguration base);
  nlohmann::json toJson() const;

  // The process's configuration: the build settings, replaced by the file when one is named.
  static CloudConfiguration current();
  // Replaces the process's configuration (tests, tools); nullopt returns to the default.
  static void override(std::optional<CloudConfiguration> configuration);
  // Changes with every override, so that objects built from a configuration know to rebuild.
  static unsigned long generation();
};

// Sets a configuration for the life of the object (tests).
class ScopedCloudConfiguration {
public:
  explicit ScopedCloudConfiguration(CloudConfiguration configuration);
  ~ScopedCloudConfiguration();
  ScopedCloudConfiguration(const ScopedCloudConfiguration&) = delete;
  ScopedCloudConfiguration& operator=(const ScopedCloudConfiguration&) = delete;
};

}  // namespace halvex::env
