/*
 * Declares the state that tells the program whether it may talk to devices, with an interface for
 * readers and an implementation driven by lifecycle events. Readers get the current value from the
 * getter and later changes from the stream, so someone who needs both must read the getter as well
 * as subscribe. The interface has no setter: the state is written only by the implementation's own
 * callbacks.
 */
#pragma once
#include <memory>
#include <string>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/lifecycle/windows_app_lifecycle_listener.h"
#include "shared/async/stream.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

// The program-wide gate of device communication.
enum class CommunicationState { allowed, blockedAfterCompletion, blocked };
std::string toString(CommunicationState state);

class CommunicationStateRepository {
public:
  virtual ~CommunicationStateRepository() = default;
  virtual CommunicationState communicationState() const = 0;
  // Every state set after subscription; the current one is not replayed.
  virtual Stream<CommunicationState> communicationStateStream() const = 0;
};

// Follows the application's lifecycle: resume allows, pause blocks new work, detach blocks.
class CommunicationStateRepositoryImpl : public CommunicationStateRepository {
public:
  CommunicationStateRepositoryImpl(const OsApi& osApi, const feature_flags::FeatureFlagRepository& featureFlags,
                                   WindowsAppLifecycleListener* listener = nullptr, logging::LoggerPtr logger = nullptr);
  CommunicationState communicationState() const override { return state_; }
  Stream<CommunicationState> communicationStateStream() const override { return subject_.stream(); }

private:
  void changeCommunicationState(CommunicationState state);
  // Holds until the first lifecycle event, and for good when the listeners are disabled.
  CommunicationState state_ = CommunicationState::allowed;
  BroadcastSubject<CommunicationState> subject_;
  logging::LoggerPtr logger_;
  // Its callbacks capture this and use state_ and subject_; declared last, it is destroyed first,
  // while both still exist. Null when the feature flag is off.
  std::unique_ptr<PlatformAgnosticAppLifecycleListener> lifecycle_;
};

struct CommunicationStateRepositoryFactory {
  static std::shared_ptr<CommunicationStateRepository> create(ioc::ServiceProvider& locator);
};
void addCommunicationStateRepository(ioc::ServiceCollection& services);

}  // namespace halvex
