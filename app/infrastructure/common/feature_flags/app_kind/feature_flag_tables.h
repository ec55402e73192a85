#pragma once
#include "application/feature_flags/feature_flag.h"
#include "shared/env/shared_env.h"

namespace halvex::feature_flags {

inline constexpr const char* kLifecycleEnabledVariable = "CORVAN_WINDOWS_LIFECYCLE_ENABLED";
inline constexpr const char* kCloudEnabledVariable = "CORVAN_CLOUD_ENABLED";

// The two run-time switchable flags every build shares, followed by the build kind's six fixed ones.
FeatureFlagMap featureFlagTable(env::AppKind kind);

}  // namespace halvex::feature_flags
