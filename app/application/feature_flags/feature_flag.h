/*
 * Defines feature flags as named yes-or-no answers behind one interface. A flag either holds a
 * fixed answer or works it out from an environment variable when asked, and callers see no
 * difference. Flags are shared as pointers to const, and the map type is a vector of pairs, so it
 * keeps insertion order, is searched linearly and does not itself prevent duplicate names.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halvex::feature_flags {

// A new enumerator also needs a case in featureFlagMemberName, or its name comes out as "unknown".
enum class FeatureFlagName {
  feedEnabled,
  lifecycleListenersEnabled,
  cloudCommunicationEnabled,
  logSearchJobSchedulingEnabled,
  reportJobSchedulingEnabled,
  deviceDataJobSchedulingEnabled,
  errorScreenOnAnyUncaughtObject,
  debugSettingFileLoggingOptOut,
};

// "feedEnabled"
std::string featureFlagMemberName(FeatureFlagName name);
// "FeatureFlagName.feedEnabled"
std::string toString(FeatureFlagName name);

class FeatureFlag {
public:
  explicit FeatureFlag(FeatureFlagName name) : name_(name) {}
  virtual ~FeatureFlag() = default;
  FeatureFlagName name() const { return name_; }
  // May change between calls for the same flag, so keep the result where one consistent answer is
  // needed.
  virtual bool isEnabled() const = 0;
  // Same name and same answer now.
  bool operator==(const FeatureFlag& other) const { return name_ == other.name_ && isEnabled() == other.isEnabled(); }

private:
  FeatureFlagName name_;
};

using FeatureFlagPtr = std::shared_ptr<const FeatureFlag>;

// The answer is fixed at construction.
class BinaryFeatureFlag final : public FeatureFlag {
public:
  BinaryFeatureFlag(FeatureFlagName name, bool enabled) : FeatureFlag(name), enabled_(enabled) {}
  bool isEnabled() const override { return enabled_; }

private:
  bool enabled_;
};

// Reads its variable anew at every call: off only when the variable holds exactly "false".
class SystemEnvironmentVariableFeatureFlag final : public FeatureFlag {
public:
  SystemEnvironmentVariableFeatureFlag(FeatureFlagName name, std::string variable, bool defaultValue = true)
      : FeatureFlag(name), variable_(std::move(variable)), default_(defaultValue) {}
  bool isEnabled() const override;
  const std::string& variable() const { return variable_; }

private:
  std::string variable_;
  // Used when the variable holds some text other than "true" or "false".
  bool default_;
};

// Flags in the order of the table.
using FeatureFlagMap = std::vector<std::pair<FeatureFlagName, FeatureFlagPtr>>;

}  // namespace halvex::feature_flags
