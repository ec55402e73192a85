#pragma once
#include <optional>
#include <string>

namespace halvex::env {

enum class AppKind { release, preview, dev };

// Member name ("release"); the build kind is chosen by it.
std::string appKindName(AppKind kind);
std::optional<AppKind> appKindFromName(const std::string& name);
// "" for release, "Preview", "Dev": used in the start line and the program's display name.
std::string appKindDisplayText(AppKind kind);

enum class HalvexCloudTarget { prod, uat };

std::string cloudTargetName(HalvexCloudTarget target);
// "" for prod, "UAT".
std::string cloudTargetDisplayText(HalvexCloudTarget target);

// Settings fixed when the program was built.
class SharedEnv {
public:
  static AppKind appKind();
  // Upper-cases the identifier: "PROD" and "UAT" resolve, anything else is none.
  static std::optional<HalvexCloudTarget> cloudTargetFromIdentifier(const std::string& identifier);
  static std::string cloudTargetIdentifier();
  // The build's target; an identifier that does not resolve counts as uat.
  static HalvexCloudTarget cloudTarget();
  static std::string appVersion();
  static std::string buildNumber();
  // The short source revision of the build; empty when the build names none.
  static std::string sourceRevision();
};

}  // namespace halvex::env
