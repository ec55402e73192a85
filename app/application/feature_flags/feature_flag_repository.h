#pragma once
#include <vector>

#include "application/feature_flags/feature_flag.h"
#include "shared/async/stream.h"

namespace halvex::feature_flags {

class FeatureFlagRepository {
public:
  virtual ~FeatureFlagRepository() = default;
  // Every name is in every table; a missing one is a programming error (StateError).
  virtual FeatureFlagPtr getFeatureFlag(FeatureFlagName name) const = 0;
  virtual std::vector<FeatureFlagPtr> getAllFeatureFlags() const = 0;
  // The named flag from each published flag map, without repeats of an equal flag.
  virtual Stream<FeatureFlagPtr> getFeatureFlagStream(FeatureFlagName name) const = 0;

  bool isEnabled(FeatureFlagName name) const { return getFeatureFlag(name)->isEnabled(); }
};

}  // namespace halvex::feature_flags
