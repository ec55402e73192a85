/*
 * Decides whether a pressed button of a device may start its action. A press runs a fixed row of
 * checks that ends in shouldNavigate or in a warning or login flag. Such flags are pulses: a state
 * with the flag set is followed at once by one with it cleared. The current button acts as a lock
 * that outlasts the pulses until the action is completed, cancelled or retried, or fails
 * unexpectedly. A second coroutine watches how long the checks take and turns on the loader.
 */
#include "ui/device_features/device_features_cubit.h"

#include <algorithm>

#include "shared/async/tasks.h"

namespace halvex::ui {

namespace {

using Clock = std::chrono::steady_clock;

// One role name is matched here before the general lookup is asked. An empty result counts in
// runChecks as a role the user does not have.
std::optional<cloud::HalvexCloudUserRole> roleNamed(const std::string& text) {
  if (text == "Metering Commissioner") return cloud::HalvexCloudUserRole::meteringCommissioner;
  return cloud::roleFromCloudText(text);
}

}  // namespace

// emitState drops a state that is equal to the current one, so this decides which changes
// listeners see. The user counts only by id and the device only by NFC id and serial number; a
// change in their other fields is not delivered by itself. A new state field has to be added here
// by hand.
bool DeviceFeaturesState::operator==(const DeviceFeaturesState& o) const {
  const auto userId = [](const std::optional<cloud::HalvexCloudUserDto>& u) { return u ? std::optional(u->id) : std::nullopt; };
  const auto deviceKey = [](const std::optional<device_data::DeviceInfo>& d) {
    return d ? std::optional(d->nfcId + "/" + d->serialNumber) : std::nullopt;
  };
  return currentButton == o.currentButton && userId(user) == userId(o.user) && deviceKey(deviceInfo) == deviceKey(o.deviceInfo) &&
         showDeviceReadUnpoweredWarning == o.showDeviceReadUnpoweredWarning &&
         showNoInternetConnectionWarning == o.showNoInternetConnectionWarning &&
         showCloudConnectionDisabledWarning == o.showCloudConnectionDisabledWarning &&
         showSomethingWentWrongWarning == o.showSomethingWentWrongWarning &&
         showNotSupportedOverUsbWarning == o.showNotSupportedOverUsbWarning &&
         showUnauthorizedWarning == o.showUnauthorizedWarning &&
         showLiveTrendNotSupportingIosNfcWarning == o.showLiveTrendNotSupportingIosNfcWarning && logInRequired == o.logInRequired &&
         shouldNavigate == o.shouldNavigate && performingChecksSince == o.performingChecksSince && showLoader == o.showLoader &&
         configuredWorkflowName == o.configuredWorkflowName;
}

// The coroutines call shared_from_this, which needs the object to be owned by a shared_ptr
// already.
std::shared_ptr<DeviceFeaturesCubit> DeviceFeaturesCubit::create(DeviceFeaturesDependencies dependencies) {
  return std::shared_ptr<DeviceFeaturesCubit>(new DeviceFeaturesCubit(std::move(dependencies)));
}

DeviceFeaturesCubit::DeviceFeaturesCubit(DeviceFeaturesDependencies dependencies)
    : SafeCubit<DeviceFeaturesState>(DeviceFeaturesState{}), d_(std::move(dependencies)) {}

// The base for nearly every new state: it clears the pulse flags, the start time and the loader,
// but keeps the button, the user, the device information and the configured workflow name.
// Clearing the start time also ends watchLoader.
DeviceFeaturesState DeviceFeaturesCubit::next() const {
  DeviceFeaturesState s = state();
  s.showDeviceReadUnpoweredWarning = s.showNoInternetConnectionWarning = s.showCloudConnectionDisabledWarning = false;
  s.showSomethingWentWrongWarning = s.showNotSupportedOverUsbWarning = s.showUnauthorizedWarning = false;
  s.showLiveTrendNotSupportingIosNfcWarning = s.logInRequired = s.shouldNavigate = false;
  s.performingChecksSince.reset();
  s.showLoader = false;
  return s;
}

// The second emit is what makes a repeat visible. If the flag stayed on, the same warning raised
// again would equal the current state and be dropped. The current button stays held.
void DeviceFeaturesCubit::raise(bool DeviceFeaturesState::*flag) {
  auto on = next();
  on.*flag = true;
  emitState(on);
  emitState(next());
}

std::optional<std::string> DeviceFeaturesCubit::workflowOf(const ButtonPropertyUiModel& button) const {
  if (!button.buttonAction) return std::nullopt;
  const auto workflow = attributesOf(*button.buttonAction).workflow;
  if (!workflow) return std::nullopt;
  return workflowId(*workflow);
}

QCoro::Task<void> DeviceFeaturesCubit::onButtonAction(ButtonPropertyUiModel button, ActionOptions options) {
  auto self = shared_from_this();
  // A second press is ignored while another button is held, unless the held one merely shows a
  // screen.
  if (state().currentButton && state().currentButton->buttonAction != ButtonAction::showScreen) co_return;
  try {
    co_await runChecks(std::move(button), options);
  } catch (const std::exception&) {
    // An unexpected failure must not leave the device view locked: say so and let go of the button.
    auto failed = next();
    failed.showSomethingWentWrongWarning = true;
    failed.currentButton.reset();
    emitState(failed);
    emitState(next());
  }
}

// The checks run in the order power, cloud identity, internet, cloud setting, login and role, and
// the first that fails ends the run with its own flag. An exception goes up to onButtonAction,
// which releases the button.
QCoro::Task<void> DeviceFeaturesCubit::runChecks(ButtonPropertyUiModel button, ActionOptions options) {
  const ButtonAction action = button.buttonAction.value_or(ButtonAction::showScreen);
  const ButtonActionAttributes& a = attributesOf(action);
  const DeviceMetadataPtr metadata = d_.device->metadata();
  // A retry continues a start that was already reported, so it sends no second event. For a
  // configured workflow the chosen name is appended: id "a" and name "b" give "a_b".
  if (a.workflow && !options.isRetry) {
    std::string event = workflowId(*a.workflow);
    if (action == ButtonAction::configuredWorkflow && state().configuredWorkflowName) event += "_" + *state().configuredWorkflowName;
    fireAndForget(d_.logSearch->submitWorkflowStarted(d_.configuration.correlationId(), metadata, event, std::nullopt));
  }
  auto started = next();
  started.currentButton = button;
  started.performingChecksSince = Clock::now();
  // Has to come before watchLoader, whose loop ends at once when no start time is set.
  emitState(started);
  fireAndForget(watchLoader());

  if ((a.requiresPoweredDevice || options.configuredWorkflowIsExpectingPoweredDevice.value_or(false)) && !metadata->isPowered()) {
    raise(&DeviceFeaturesState::showDeviceReadUnpoweredWarning);
    co_return;
  }
  const auto identity = device_data::DeviceInfo::fromConfiguration(d_.configuration);
  // The attribute the profile table calls "internet" is the need of a cloud identity.
  const bool requiresCloudIdentity = a.requiresInternet;
  // A missing identity stops only actions that need one. Others go on and pass with an empty
  // deviceInfo.
  if (!identity && requiresCloudIdentity) {
    raise(&DeviceFeaturesState::showNotSupportedOverUsbWarning);
    co_return;
  }
  // Asked even when the action does not need the internet, because the login step uses the answer
  // to choose its warning.
  auto asking = d_.internet->isConnected();
  const bool online = co_await std::move(asking);
  if (!online && requiresCloudIdentity) {
    raise(&DeviceFeaturesState::showNoInternetConnectionWarning);
    co_return;
  }
  auto reading = d_.settings->getCloudConnectionEnabled();
  const bool cloudOn = co_await std::move(reading);
  if ((a.requiresCloudConnection || options.configuredWorkflowIsExpectingCloudConnectivity.value_or(false)) && !cloudOn) {
    raise(&DeviceFeaturesState::showCloudConnectionDisabledWarning);
    co_return;
  }
  if (a.requiresLogin) {
    auto fetching = fetchUser();
    auto fetched = co_await std::move(fetching);
    // An empty outer value means that fetching failed and fetchUser has already raised the
    // warning. An empty inner value means that there is no user.
    if (!fetched) co_return;
    const auto& user = *fetched;
    if (!user) {
      raise(online ? &DeviceFeaturesState::logInRequired : &DeviceFeaturesState::showNoInternetConnectionWarning);
      co_return;
    }
    if (a.requiredRole) {
      const auto role = roleNamed(*a.requiredRole);
      // A user without a role list and a required role that could not be recognized both count as
      // not authorized.
      const bool hasRole = user->roles && role && std::find(user->roles->begin(), user->roles->end(), *role) != user->roles->end();
      if (!hasRole) {
        raise(online ? &DeviceFeaturesState::showUnauthorizedWarning : &DeviceFeaturesState::showNoInternetConnectionWarning);
        co_return;
      }
    }
  }
  // Success is a pulse as well. The button stays held until onCompleted or onCanceled, and
  // deviceInfo remains in the state after the pulse.
  auto passed = next();
  passed.deviceInfo = identity;
  passed.shouldNavigate = true;
  emitState(passed);
  emitState(next());
}

// Only the general authentication failure is handled here: it clears the stored user and raises a
// warning. Other exceptions pass to the caller.
QCoro::Task<std::optional<std::optional<cloud::HalvexCloudUserDto>>> DeviceFeaturesCubit::fetchUser() {
  std::optional<cloud::HalvexCloudUserDto> user;
  bool failed = false;
  try {
    auto getting = d_.authentication->getUser();
    user = co_await std::move(getting);
  } catch (const cloud::GeneralAuthenticationException&) {
    failed = true;
  }
  if (failed) {
    auto cleared = next();
    cleared.user.reset();
    cleared.showSomethingWentWrongWarning = true;
    emitState(cleared);
    emitState(next());
    co_return std::nullopt;
  }
  auto withUser = next();
  withUser.user = user;
  emitState(withUser);
  std::optional<std::optional<cloud::HalvexCloudUserDto>> result(user);
  co_return result;
}

// Polls every 10 milliseconds until the checks end, the cubit closes or kLoaderDelay has passed.
// Checks that finish sooner never show the loader.
QCoro::Task<void> DeviceFeaturesCubit::watchLoader() {
  auto self = shared_from_this();
  while (state().performingChecksSince && !isClosed()) {
    if (Clock::now() - *state().performingChecksSince >= kLoaderDelay) {
      // Copied from state() and not from next(), which would clear the start time while the checks
      // are still running.
      auto loading = state();
      loading.showLoader = true;
      emitState(loading);
      co_return;
    }
    co_await delay(std::chrono::milliseconds(10));
  }
}

void DeviceFeaturesCubit::onConfiguredWorkflowButton(std::string name) {
  auto s = next();
  s.configuredWorkflowName = std::move(name);
  emitState(s);
}

void DeviceFeaturesCubit::onCompleted() {
  auto s = next();
  s.currentButton.reset();
  emitState(s);
}

// The workflow is read before onCompleted lets go of the button. A button without a workflow is
// released without a log entry.
void DeviceFeaturesCubit::onCanceled(std::string place) {
  if (state().currentButton) {
    if (auto workflow = workflowOf(*state().currentButton)) {
      fireAndForget(d_.logSearch->submitWorkflowCancelled(place, d_.configuration.correlationId(), d_.device->metadata(), *workflow));
    }
  }
  onCompleted();
}

QCoro::Task<void> DeviceFeaturesCubit::onRetry() {
  auto self = shared_from_this();
  if (!state().currentButton) co_return;
  // Copied before onCompleted clears it. The release is needed, because onButtonAction would
  // otherwise ignore the press as one made while a button is held.
  auto button = *state().currentButton;
  onCompleted();
  co_await onButtonAction(std::move(button), ActionOptions{true, std::nullopt, std::nullopt});
}

// A signed-in user repeats the held action, and one who is not signed in cancels it. If the
// question itself fails, only the warning is raised and the button stays held.
QCoro::Task<void> DeviceFeaturesCubit::onRetryIfAuthenticated() {
  auto self = shared_from_this();
  bool authenticated = false;
  try {
    auto asking = d_.authentication->isAuthenticated();
    authenticated = co_await std::move(asking);
  } catch (const cloud::GeneralAuthenticationException&) {
    raise(&DeviceFeaturesState::showSomethingWentWrongWarning);
    co_return;
  }
  if (authenticated) {
    co_await onRetry();
    co_return;
  }
  onCanceled("LOGIN_SCREEN");
}

}  // namespace halvex::ui
