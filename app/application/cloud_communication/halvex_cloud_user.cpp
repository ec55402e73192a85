/*
 * Converts user roles between enum, cloud text and cache text, and the signed-in user to and from
 * its cached JSON. One table holds both texts: enum to text is an index into it, text to enum a
 * scan. toJson writes roles as cache texts and fromJson reads those same texts back, so renaming a
 * cache text makes a stored user that holds the role unreadable.
 */
#include "application/cloud_communication/halvex_cloud_user.h"

#include <array>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace halvex::cloud {
namespace {

using R = HalvexCloudUserRole;
struct RoleTexts {
  R role;
  const char* cloud;
  const char* cache;
};
// Row order must equal the enum's order: textsOf(userSupport) reads index 5, the sixth row. The
// size is fixed at 18, so a forgotten row would leave null texts at the end, which the scans below
// must not compare with.
constexpr std::array<RoleTexts, 18> kRoles{{
    {R::deviceSupport, "DEVICE_SUPPORT", "deviceSupport"},
    {R::deviceSupportGdpr, "DEVICE_SUPPORT_GDPR", "deviceSupportGdpr"},
    {R::deviceSupportPipl, "DEVICE_SUPPORT_PIPL", "deviceSupportPipl"},
    {R::deviceSupportUs, "DEVICE_SUPPORT_US", "deviceSupportUs"},
    {R::deviceSupportNone, "DEVICE_SUPPORT_NONE", "deviceSupportNone"},
    {R::userSupport, "USER_SUPPORT", "userSupport"},
    {R::dataAnalyst, "DATA_ANALYST", "dataAnalyst"},
    {R::deviceDeveloper, "DEVICE_DEVELOPER", "deviceDeveloper"},
    {R::clientDeveloper, "CLIENT_DEVELOPER", "clientDeveloper"},
    {R::internalDeveloper, "INTERNAL_DEVELOPER", "internalDeveloper"},
    {R::cloudManager, "CLOUD_MANAGER", "cloudManager"},
    {R::userAdmin, "USER_ADMIN", "userAdmin"},
    {R::swAdmin, "SW_ADMIN", "swAdmin"},
    {R::meteringCommissioner, "METERING_COMMISSIONER", "meteringCommissioner"},
    {R::meteringCommissionerAdmin, "METERING_COMMISSIONER_ADMIN", "meteringCommissionerAdmin"},
    {R::admin, "ADMIN", "admin"},
    {R::betaTester, "BETA_TESTER", "betaTester"},
    {R::productionEngineer, "PRODUCTION_ENGINEER", "productionEngineer"},
}};

const RoleTexts& textsOf(R role) { return kRoles[static_cast<size_t>(role)]; }

// Tests for the key first because operator[] on a const json has undefined behaviour when the key
// is absent. The result refers into the given json and must not outlive it.
const nlohmann::json& required(const nlohmann::json& json, const char* key) {
  if (!json.is_object() || !json.contains(key)) throw std::runtime_error(std::string("Missing key ") + key);
  return json[key];
}

}  // namespace

std::string cloudText(HalvexCloudUserRole role) { return textsOf(role).cloud; }
std::string cacheText(HalvexCloudUserRole role) { return textsOf(role).cache; }
std::string ruleText(HalvexCloudUserRole role) { return textsOf(role).cloud; }

std::optional<HalvexCloudUserRole> roleFromCloudText(const std::string& text) {
  for (const auto& r : kRoles)
    if (text == r.cloud) return r.role;
  return std::nullopt;
}

std::optional<HalvexCloudUserRole> roleFromCacheText(const std::string& text) {
  for (const auto& r : kRoles)
    if (text == r.cache) return r.role;
  return std::nullopt;
}

nlohmann::json HalvexCloudUserDto::toJson() const {
  nlohmann::json json = {{"id", id},         {"firstName", firstName}, {"lastName", lastName},
                         {"accountActivated", accountActivated}, {"locale", locale}, {"email", email}};
  if (roles) {
    // Starts as an explicit array: a default json is null, so an empty role list would otherwise
    // be read back as no list at all.
    nlohmann::json list = nlohmann::json::array();
    for (auto role : *roles) list.push_back(cacheText(role));
    json["roles"] = list;
  } else {
    json["roles"] = nullptr;
  }
  return json;
}

HalvexCloudUserDto HalvexCloudUserDto::fromJson(const nlohmann::json& json) {
  HalvexCloudUserDto user{required(json, "id").get<std::string>(),
                          required(json, "firstName").get<std::string>(),
                          required(json, "lastName").get<std::string>(),
                          required(json, "accountActivated").get<bool>(),
                          required(json, "locale").get<std::string>(),
                          required(json, "email").get<std::string>(),
                          std::nullopt};
  // A missing or null entry leaves roles unset, while [] gives an empty list.
  if (json.contains("roles") && !json["roles"].is_null()) {
    std::vector<HalvexCloudUserRole> roles;
    for (const auto& text : json["roles"]) {
      auto role = roleFromCacheText(text.get<std::string>());
      // One unknown text rejects the whole user rather than silently dropping that role.
      if (!role) throw std::runtime_error("Unknown role in the cached user");
      roles.push_back(*role);
    }
    user.roles = std::move(roles);
  }
  return user;
}

// Goes into log lines: the id and the account flags only, never names, e-mail or roles.
std::string HalvexCloudUserDto::toString() const {
  return "HalvexCloudUserDto(id: " + id + ", accountActivated: " + (accountActivated ? "true" : "false") + ")";
}

}  // namespace halvex::cloud
