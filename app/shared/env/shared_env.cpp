/*
 * Answers which kind of build this is and which cloud target it uses, from constants in the
 * generated build configuration. The kind is parsed at compile time, while the cloud target is
 * parsed from its identifier at each call. The name and display functions turn the enum values
 * back into text.
 */
#include "shared/env/shared_env.h"

#include <algorithm>
#include <cctype>

#include "build_config.h"

namespace halvex::env {
namespace {
// The build refuses an unknown kind: a misspelt kind must not silently ship as another one.
constexpr AppKind parseBuildKind(std::string_view name) {
  if (name == "release") return AppKind::release;
  if (name == "preview") return AppKind::preview;
  if (name == "dev") return AppKind::dev;
  // Reaching a throw while a constexpr value is computed is not a constant expression, so an
  // unknown name stops the compilation.
  throw "HALVEX_APP_KIND must be release, preview or dev";
}
constexpr AppKind kBuildKind = parseBuildKind(build::kAppKind);
}  // namespace

std::string appKindName(AppKind kind) {
  switch (kind) {
    case AppKind::release: return "release";
    case AppKind::preview: return "preview";
    case AppKind::dev: return "dev";
  }
  // Reached only by a value outside the enumerators, which then counts as release.
  return "release";
}

std::optional<AppKind> appKindFromName(const std::string& name) {
  // Searching through appKindName keeps both directions in step, but a new kind must be added to
  // this list too. The match is case-sensitive.
  for (auto kind : {AppKind::release, AppKind::preview, AppKind::dev})
    if (appKindName(kind) == name) return kind;
  return std::nullopt;
}

std::string appKindDisplayText(AppKind kind) {
  switch (kind) {
    case AppKind::release: return "";
    case AppKind::preview: return "Preview";
    case AppKind::dev: return "Dev";
  }
  return "";
}

std::string cloudTargetName(HalvexCloudTarget target) {
  return target == HalvexCloudTarget::prod ? "prod" : "uat";
}

std::string cloudTargetDisplayText(HalvexCloudTarget target) {
  return target == HalvexCloudTarget::prod ? "" : "UAT";
}

AppKind SharedEnv::appKind() { return kBuildKind; }

std::optional<HalvexCloudTarget> SharedEnv::cloudTargetFromIdentifier(const std::string& identifier) {
  std::string upper = identifier;
  // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  if (upper == "PROD") return HalvexCloudTarget::prod;
  if (upper == "UAT") return HalvexCloudTarget::uat;
  return std::nullopt;
}

std::string SharedEnv::cloudTargetIdentifier() { return build::kCloudTarget; }

HalvexCloudTarget SharedEnv::cloudTarget() {
  return cloudTargetFromIdentifier(cloudTargetIdentifier()).value_or(HalvexCloudTarget::uat);
}

std::string SharedEnv::appVersion() { return build::kAppVersion; }
std::string SharedEnv::buildNumber() { return build::kBuildNumber; }
std::string SharedEnv::sourceRevision() { return build::kSourceRevision; }

}  // namespace halvex::env
