/*
 * Builds the ordered list of feature flags for a build kind. The two flags backed by environment
 * variables come first and do not depend on the kind; the others take their values from the row
 * that fixedFlagsOf picks.
 */
#include "infrastructure/common/feature_flags/app_kind/feature_flag_tables.h"

namespace halvex::feature_flags {
namespace {

// The rows below fill these fields by position. As all are bool, a changed order would still
// compile and silently switch the wrong flags.
struct FixedFlags {
  bool feed, logSearchJobs, reportJobs, deviceDataJobs, fileLoggingOptOut, errorScreenOnAnyObject;
};

// Preview differs from release only in fileLoggingOptOut; dev turns everything on.
FixedFlags fixedFlagsOf(env::AppKind kind) {
  switch (kind) {
    case env::AppKind::release: return {false, true, true, true, false, false};
    case env::AppKind::preview: return {false, true, true, true, true, false};
    case env::AppKind::dev: return {true, true, true, true, true, true};
  }
  // Reached only for a value outside the cases above, which then gets the release row.
  return fixedFlagsOf(env::AppKind::release);
}

// std::move is only a cast here: name() is evaluated before emplace_back takes the pointer over.
void add(FeatureFlagMap& map, FeatureFlagPtr flag) { map.emplace_back(flag->name(), std::move(flag)); }

}  // namespace

FeatureFlagMap featureFlagTable(env::AppKind kind) {
  FeatureFlagMap map;
  add(map, std::make_shared<SystemEnvironmentVariableFeatureFlag>(FeatureFlagName::lifecycleListenersEnabled,
                                                                  kLifecycleEnabledVariable));
  add(map, std::make_shared<SystemEnvironmentVariableFeatureFlag>(FeatureFlagName::cloudCommunicationEnabled,
                                                                  kCloudEnabledVariable));
  const auto fixed = fixedFlagsOf(kind);
  auto binary = [&](FeatureFlagName name, bool on) { add(map, std::make_shared<BinaryFeatureFlag>(name, on)); };
  binary(FeatureFlagName::feedEnabled, fixed.feed);
  binary(FeatureFlagName::logSearchJobSchedulingEnabled, fixed.logSearchJobs);
  binary(FeatureFlagName::reportJobSchedulingEnabled, fixed.reportJobs);
  binary(FeatureFlagName::deviceDataJobSchedulingEnabled, fixed.deviceDataJobs);
  binary(FeatureFlagName::debugSettingFileLoggingOptOut, fixed.fileLoggingOptOut);
  binary(FeatureFlagName::errorScreenOnAnyUncaughtObject, fixed.errorScreenOnAnyObject);
  return map;
}

}  // namespace halvex::feature_flags
