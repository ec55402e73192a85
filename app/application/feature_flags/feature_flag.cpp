/*
 * Gives feature flags their text names and answers flags that are controlled by an environment
 * variable.
 */
#include "application/feature_flags/feature_flag.h"

#include <cstdlib>

namespace halvex::feature_flags {

std::string featureFlagMemberName(FeatureFlagName name) {
  // There is no default label, so compilers that check enum switches can point out a new flag
  // without a case.
  switch (name) {
    case FeatureFlagName::feedEnabled: return "feedEnabled";
    case FeatureFlagName::lifecycleListenersEnabled: return "lifecycleListenersEnabled";
    case FeatureFlagName::cloudCommunicationEnabled: return "cloudCommunicationEnabled";
    case FeatureFlagName::logSearchJobSchedulingEnabled: return "logSearchJobSchedulingEnabled";
    case FeatureFlagName::reportJobSchedulingEnabled: return "reportJobSchedulingEnabled";
    case FeatureFlagName::deviceDataJobSchedulingEnabled: return "deviceDataJobSchedulingEnabled";
    case FeatureFlagName::errorScreenOnAnyUncaughtObject: return "errorScreenOnAnyUncaughtObject";
    case FeatureFlagName::debugSettingFileLoggingOptOut: return "debugSettingFileLoggingOptOut";
  }
  // Reached just for a value outside the enumerators, such as a cast integer.
  return "unknown";
}

std::string toString(FeatureFlagName name) { return "FeatureFlagName." + featureFlagMemberName(name); }

bool SystemEnvironmentVariableFeatureFlag::isEnabled() const {
  const char* value = std::getenv(variable_.c_str());
  // Unset and empty both read as "true". The comparison is exact, so "FALSE" or "0" matches
  // neither text and gives default_.
  std::string text = value != nullptr && *value != '\0' ? value : "true";
  if (text == "true") return true;
  if (text == "false") return false;
  return default_;
}

}  // namespace halvex::feature_flags
