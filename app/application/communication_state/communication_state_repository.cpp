/*
 * Turns application lifecycle events into a communication state that can be read at any time or
 * followed as a stream. The constructor wires three callbacks into a lifecycle listener, and each
 * ends in changeCommunicationState, which stores the value and then broadcasts it. With the
 * feature flag off no listener is created, so the state keeps its initial value. The factory and
 * the registration function at the end expose the repository as a singleton.
 */
#include "application/communication_state/communication_state_repository.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex {

std::string toString(CommunicationState state) {
  // Indexed by the enumerator's value, so the order must match the enum: blocked is 2 and gives
  // "CommunicationState.blocked".
  static const char* names[] = {"allowed", "blockedAfterCompletion", "blocked"};
  return std::string("CommunicationState.") + names[static_cast<int>(state)];
}

CommunicationStateRepositoryImpl::CommunicationStateRepositoryImpl(const OsApi& osApi,
                                                                   const feature_flags::FeatureFlagRepository& featureFlags,
                                                                   WindowsAppLifecycleListener* listener,
                                                                   logging::LoggerPtr logger)
    : logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<CommunicationStateRepositoryImpl>()) {
  if (!featureFlags.isEnabled(feature_flags::FeatureFlagName::lifecycleListenersEnabled)) {
    logger_->info("Lifecycle listeners are disabled. Communication state will not be changed");
    return;
  }
  lifecycle_ = std::make_unique<PlatformAgnosticAppLifecycleListener>(
      [this] { changeCommunicationState(CommunicationState::allowed); }, osApi,
      [this] { changeCommunicationState(CommunicationState::blocked); },
      [this] { changeCommunicationState(CommunicationState::blockedAfterCompletion); }, std::nullopt, listener);
}

void CommunicationStateRepositoryImpl::changeCommunicationState(CommunicationState state) {
  // Stored before publishing, so a subscriber that asks communicationState() sees the new value.
  // An unchanged state is published again.
  state_ = state;
  subject_.add(state);
}

std::shared_ptr<CommunicationStateRepository> CommunicationStateRepositoryFactory::create(ioc::ServiceProvider& locator) {
  return std::make_shared<CommunicationStateRepositoryImpl>(*locator.get<OsApi>(),
                                                            *locator.get<feature_flags::FeatureFlagRepository>());
}

void addCommunicationStateRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<CommunicationStateRepository>(
      [](ioc::ServiceProvider& locator) { return CommunicationStateRepositoryFactory::create(locator); });
}

}  // namespace halvex
