/*
 * Builds the cloud configuration in layers and hands out the one in force. Build settings come
 * first, then the keys of an optional JSON file are laid over them, and the endpoints of the
 * result are checked before it is used. An override, when set, wins over this default. Override
 * and default are read under one mutex, while a counter tells holders of derived objects that the
 * override was set or cleared.
 */
#include "application/env/cloud_configuration.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include <QUrl>
#include <nlohmann/json.hpp>

#include "build_config.h"
#include "shared/exceptions/state_error.h"

namespace halvex::env {
namespace {

// Splits at semicolons and drops empty pieces: "a;;b" gives "a" and "b", and an empty text gives
// an empty list. Spaces are kept as part of a host.
std::vector<std::string> splitHosts(const std::string& text) {
  std::vector<std::string> hosts;
  size_t start = 0;
  // With `<=`, a start equal to the size still makes one last pass, which finds an empty piece and
  // adds nothing; the next start lies past the end and stops the loop.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) hosts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return hosts;
}

// A text without a scheme or host, such as "cloud/api", is refused. The error names the setting
// but leaves out its value.
void checkEndpoint(const char* name, const std::string& value) {
  QUrl url(QString::fromStdString(value), QUrl::StrictMode);
  const auto scheme = url.scheme();
  if (!url.isValid() || (scheme != "https" && scheme != "http") || url.host().isEmpty())
    throw StateError(std::string("Invalid endpoint in the cloud configuration: ") + name);
}

void checkEndpoints(const CloudConfiguration& c) {
  checkEndpoint("identityProviderUrl", c.identityProviderUrl);
  checkEndpoint("cloudBaseUrl", c.cloudBaseUrl);
  checkEndpoint("bffBaseUrl", c.bffBaseUrl);
}

std::mutex gMutex;
// Guarded by gMutex; empty means that the default applies.
std::optional<CloudConfiguration> gOverride;
std::atomic<unsigned long> gGeneration{0};

CloudConfiguration loadDefault() {
  auto configuration = CloudConfiguration::fromBuildSettings();
  const char* file = std::getenv("HALVEX_CLOUD_CONFIG");
  // An empty variable counts as unset, so the build settings stay as they are.
  if (file && *file) {
    std::ifstream in(file);
    if (!in) throw StateError(std::string("Cloud configuration file not readable: ") + file);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    // Parsing with exceptions off yields a discarded value for malformed text, which becomes a
    // StateError like the other failures here.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) throw StateError(std::string("Cloud configuration file is not JSON: ") + file);
    configuration = CloudConfiguration::fromJson(json, configuration);
  }
  // Needed for the case without a file; with one, fromJson has already checked the merged result.
  checkEndpoints(configuration);
  return configuration;
}

}  // namespace

CloudConfiguration CloudConfiguration::fromBuildSettings() {
  CloudConfiguration c;
  c.identityProviderUrl = build::kIdentityProviderUrl;
  c.apiAudience = build::kApiAudience;
  c.desktopClientId = build::kDesktopClientId;
  c.desktopClientSecret = build::kDesktopClientSecret;
  c.m2mClientId = build::kM2mClientId;
  c.m2mClientSecret = build::kM2mClientSecret;
  c.cloudBaseUrl = build::kHalvexCloudBaseUrl;
  c.bffBaseUrl = build::kCorvanBffBaseUrl;
  c.brokerId = build::kMobileBrokerId;
  c.deviceApiHosts = splitHosts(build::kDeviceApiHosts);
  return c;
}

// `c` is the caller's base taken by value, so a throw halfway leaves the caller's configuration
// untouched. Keys that are not looked up here are ignored.
CloudConfiguration CloudConfiguration::fromJson(const nlohmann::json& json, CloudConfiguration c) {
  if (!json.is_object()) throw StateError("The cloud configuration must be a JSON object");
  auto text = [&](const char* key, std::string& target) {
    if (!json.contains(key)) return;
    // A key that is present with null is an error too, not a way to keep the base value.
    if (!json[key].is_string()) throw StateError(std::string("Cloud configuration: ") + key + " must be a text");
    target = json[key].get<std::string>();
  };
  text("identityProviderUrl", c.identityProviderUrl);
  text("apiAudience", c.apiAudience);
  text("desktopClientId", c.desktopClientId);
  text("desktopClientSecret", c.desktopClientSecret);
  text("m2mClientId", c.m2mClientId);
  text("m2mClientSecret", c.m2mClientSecret);
  text("cloudBaseUrl", c.cloudBaseUrl);
  text("bffBaseUrl", c.bffBaseUrl);
  text("brokerId", c.brokerId);
  if (json.contains("deviceApiHosts")) {
    const auto& hosts = json["deviceApiHosts"];
    if (!hosts.is_array()) throw StateError("Cloud configuration: deviceApiHosts must be a list");
    // The list replaces the base list instead of extending it, so an empty array leaves no hosts
    // at all.
    c.deviceApiHosts.clear();
    for (const auto& h : hosts) {
      if (!h.is_string()) throw StateError("Cloud configuration: deviceApiHosts must be a list of texts");
      c.deviceApiHosts.push_back(h.get<std::string>());
    }
  }
  if (json.contains("allowLoopbackDeviceApi")) {
    if (!json["allowLoopbackDeviceApi"].is_boolean())
      throw StateError("Cloud configuration: allowLoopbackDeviceApi must be true or false");
    c.allowLoopbackDeviceApi = json["allowLoopbackDeviceApi"].get<bool>();
  }
  // Runs on the merged result, so a bad endpoint inherited from the base is refused as well.
  checkEndpoints(c);
  return c;
}

// Writes the keys that fromJson reads, so the two must change together. Both client secrets are
// included in plain text.
nlohmann::json CloudConfiguration::toJson() const {
  return {{"identityProviderUrl", identityProviderUrl},
          {"apiAudience", apiAudience},
          {"desktopClientId", desktopClientId},
          {"desktopClientSecret", desktopClientSecret},
          {"m2mClientId", m2mClientId},
          {"m2mClientSecret", m2mClientSecret},
          {"cloudBaseUrl", cloudBaseUrl},
          {"bffBaseUrl", bffBaseUrl},
          {"brokerId", brokerId},
          {"deviceApiHosts", deviceApiHosts},
          {"allowLoopbackDeviceApi", allowLoopbackDeviceApi}};
}

CloudConfiguration CloudConfiguration::current() {
  std::lock_guard lock(gMutex);
  if (gOverride) return *gOverride;
  // Loaded at the first call that finds no override, then kept for the process, so later changes
  // to the file or variable have no effect. If loading throws, the static stays uninitialized and
  // the next call tries again.
  static const CloudConfiguration configuration = loadDefault();
  return configuration;
}

void CloudConfiguration::override(std::optional<CloudConfiguration> configuration) {
  std::lock_guard lock(gMutex);
  // Checked before the assignment, so a refused configuration leaves the former one and the
  // generation unchanged.
  if (configuration) checkEndpoints(*configuration);
  gOverride = std::move(configuration);
  ++gGeneration;
}

unsigned long CloudConfiguration::generation() { return gGeneration; }

ScopedCloudConfiguration::ScopedCloudConfiguration(CloudConfiguration configuration) {
  CloudConfiguration::override(std::move(configuration));
}
// Returns to the default, not to an override that was in force before this object.
ScopedCloudConfiguration::~ScopedCloudConfiguration() { CloudConfiguration::override(std::nullopt); }

}  // namespace halvex::env
