#pragma once
#include <memory>

#include "application/feature_flags/feature_flag_repository.h"
#include "shared/async/stream.h"
#include "shared/env/shared_env.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::feature_flags {

class FeatureFlagRepositoryImpl final : public FeatureFlagRepository {
public:
  explicit FeatureFlagRepositoryImpl(FeatureFlagMap featureFlags);

  FeatureFlagPtr getFeatureFlag(FeatureFlagName name) const override;
  std::vector<FeatureFlagPtr> getAllFeatureFlags() const override;
  Stream<FeatureFlagPtr> getFeatureFlagStream(FeatureFlagName name) const override;

  const FeatureFlagMap& featureFlags() const { return featureFlags_; }
  // The change channel; nothing in the program publishes on it, so flags stay fixed.
  BroadcastSubject<FeatureFlagMap>& changes() { return changes_; }

private:
  FeatureFlagMap featureFlags_;
  BroadcastSubject<FeatureFlagMap> changes_;
};

// Builds the repository on the given build kind's table, logs the kind and every flag's value,
// and registers that very instance as a singleton.
std::shared_ptr<FeatureFlagRepositoryImpl> addFeatureFlagRepository(ioc::ServiceCollection& services,
                                                                    env::AppKind kind = env::SharedEnv::appKind());

}  // namespace halvex::feature_flags
