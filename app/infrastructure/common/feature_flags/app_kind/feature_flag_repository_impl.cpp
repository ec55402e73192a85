/*
 * Serves feature flags from a table fixed at construction and offers a stream of changes per flag.
 * Lookups read featureFlags_ while streams listen to changes_, so a map published there reaches
 * listeners but does not alter what getFeatureFlag returns. addFeatureFlagRepository ties this
 * together for one build kind.
 */
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"

#include "infrastructure/common/feature_flags/app_kind/feature_flag_tables.h"
#include "shared/exceptions/state_error.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::feature_flags {

FeatureFlagRepositoryImpl::FeatureFlagRepositoryImpl(FeatureFlagMap featureFlags)
    : featureFlags_(std::move(featureFlags)) {}

// Searches in table order, so the first entry with the name wins; an unknown name throws instead
// of giving null.
FeatureFlagPtr FeatureFlagRepositoryImpl::getFeatureFlag(FeatureFlagName name) const {
  for (const auto& [key, flag] : featureFlags_)
    if (key == name) return flag;
  throw StateError("Feature flag " + toString(name) + " not found");
}

std::vector<FeatureFlagPtr> FeatureFlagRepositoryImpl::getAllFeatureFlags() const {
  std::vector<FeatureFlagPtr> flags;
  for (const auto& entry : featureFlags_) flags.push_back(entry.second);
  return flags;
}

Stream<FeatureFlagPtr> FeatureFlagRepositoryImpl::getFeatureFlagStream(FeatureFlagName name) const {
  auto source = changes_.stream();
  return Stream<FeatureFlagPtr>([source, name](StreamObserver<FeatureFlagPtr> observer) {
    // Created per listen call, so each listener has its own memory of the last flag and gets its
    // first matching one in any case.
    auto last = std::make_shared<FeatureFlagPtr>();
    return source.listen(
        [observer, name, last](const FeatureFlagMap& map) {
          for (const auto& [key, flag] : map) {
            if (key != name || !flag) continue;
            // Compares the flags, not the pointers: a new object equal to the last one delivered
            // is dropped. Flags A, A, B reach the listener as A, B.
            if (*last && **last == *flag) return;
            *last = flag;
            observer.onData(flag);
            return;
          }
        },
        observer.onError, observer.onDone);
  });
}

std::shared_ptr<FeatureFlagRepositoryImpl> addFeatureFlagRepository(ioc::ServiceCollection& services,
                                                                    env::AppKind kind) {
  auto logger = logging::LoggerFactoryInstance::getLogger<FeatureFlagRepositoryImpl>();
  logger->info("Using " + env::appKindName(kind) + " environment for feature flags");
  auto repository = std::make_shared<FeatureFlagRepositoryImpl>(featureFlagTable(kind));
  for (const auto& [name, flag] : repository->featureFlags())
    logger->info(toString(name) + ": " + (flag->isEnabled() ? "true" : "false"));
  services.addSingletonFactory<FeatureFlagRepository>([repository] { return repository; });
  return repository;
}

}  // namespace halvex::feature_flags
