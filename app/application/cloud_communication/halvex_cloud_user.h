#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace halvex::cloud {

// Roles that unlock cloud features.
enum class HalvexCloudUserRole {
  deviceSupport,
  deviceSupportGdpr,
  deviceSupportPipl,
  deviceSupportUs,
  deviceSupportNone,
  userSupport,
  dataAnalyst,
  deviceDeveloper,
  clientDeveloper,
  internalDeveloper,
  cloudManager,
  userAdmin,
  swAdmin,
  meteringCommissioner,
  meteringCommissionerAdmin,
  admin,
  betaTester,
  productionEngineer,
};

// The cloud's text ("DEVICE_SUPPORT"), the cache text ("deviceSupport") and the text profile
// rules see (the cloud's text as well).
std::string cloudText(HalvexCloudUserRole role);
std::string cacheText(HalvexCloudUserRole role);
std::string ruleText(HalvexCloudUserRole role);
std::optional<HalvexCloudUserRole> roleFromCloudText(const std::string& text);
std::optional<HalvexCloudUserRole> roleFromCacheText(const std::string& text);

// The signed-in user as the cloud describes them.
struct HalvexCloudUserDto {
  std::string id;
  std::string firstName;
  std::string lastName;
  bool accountActivated = false;
  std::string locale;
  std::string email;
  std::optional<std::vector<HalvexCloudUserRole>> roles;

  bool operator==(const HalvexCloudUserDto&) const = default;
  // The cache form: the cloud's keys, roles as cache texts.
  nlohmann::json toJson() const;
  static HalvexCloudUserDto fromJson(const nlohmann::json& json);
  std::string toString() const;
};

}  // namespace halvex::cloud
