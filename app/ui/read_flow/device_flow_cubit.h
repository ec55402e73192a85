#pragma once
#include <chrono>
#include <memory>
#include <variant>

#include <QCoro/QCoroTask>

#include "shared/async/tasks.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/read_flow/device_flow_support.h"
#include "ui/read_flow/read_flow_state.h"

namespace halvex::ui {

// What the read and the write share: the ready state (connecting) and the working one (the device
// answered) with their cancel, connection and re-approach reactions; and how they end: a pausing
// failure (cancel, communication withdrawn) disconnects and pauses, any other failure becomes the
// error state, and nothing replaces a pause but the user's retry.
template <typename State, typename ReadyState, typename WorkingState, typename ErrorState, typename PausedState>
class DeviceFlowCubit
    : public SafeCubit<State>,
      public std::enable_shared_from_this<DeviceFlowCubit<State, ReadyState, WorkingState, ErrorState, PausedState>> {
public:
  const DeviceFlowServices& services() const { return services_; }

  // The cancel button: the page shows the cancelling button at once; the running device operation
  // sees the tracker and ends with a user cancellation, which pauses; NFC pauses at once.
  QCoro::Task<void> onCancel() {
    auto self = this->shared_from_this();
    if (std::holds_alternative<ReadyState>(this->state())) {
      this->emitState(ReadyState{true, false});
    } else if (std::holds_alternative<WorkingState>(this->state())) {
      WorkingState cancelling{};
      cancelling.isCancelling = true;
      this->emitState(cancelling);
    }
    services_.operationStatus->status = OperationStatus::cancelled;
    if (isNfcConnector(services_.connector.get())) co_await paused();
  }
  // The link reports the device: working, unless a cancel is already under way.
  void onConnected() {
    if (const auto* working = std::get_if<WorkingState>(&this->state()); working && working->isCancelling) return;
    operationStart_ = std::chrono::system_clock::now();
    fireAndForget(services_.haptic->notifyUserSuccess());
    this->emitState(WorkingState{});
  }
  void onReconnected() {
    if (isReadyOrWorking()) fireAndForget(services_.haptic->notifyUserSuccess());
  }

protected:
  DeviceFlowCubit(State initial, DeviceFlowServices services)
      : SafeCubit<State>(std::move(initial)), services_(std::move(services)) {}

  bool isPaused() const { return std::holds_alternative<PausedState>(this->state()); }
  bool isReadyOrWorking() const {
    return std::holds_alternative<ReadyState>(this->state()) || std::holds_alternative<WorkingState>(this->state());
  }
  // Follows the program's communication gate and the link's connection events until closed.
  void subscribe() {
    std::weak_ptr<DeviceFlowCubit> weak = this->shared_from_this();
    const auto with = [weak](void (DeviceFlowCubit::*handler)()) {
      return [weak, handler] {
        if (auto self = weak.lock()) (self.get()->*handler)();
      };
    };
    subscribeToFlowEvents(subscriptions_, services_,
                          {[weak](CommunicationState s) {
                             if (auto self = weak.lock()) self->onCommunicationStateChanged(s);
                           },
                           with(&DeviceFlowCubit::onConnected), with(&DeviceFlowCubit::onConnectionLost),
                           with(&DeviceFlowCubit::onReconnected)});
  }
  // What the after-communication behaviours tell the flow.
  FlowCallbacks flowCallbacks() {
    std::weak_ptr<DeviceFlowCubit> weak = this->shared_from_this();
    return {[weak] { if (auto s = weak.lock()) s->onConnectionLost(); },
            [weak] { if (auto s = weak.lock()) s->onReApproach(); },
            [weak] { if (auto s = weak.lock()) s->onReconnected(); }};
  }
  virtual void onConnectionLost() = 0;
  virtual void onCommunicationStateChanged(CommunicationState state) = 0;

  // The user must take the phone off the NFC interface and approach again: the toast, once.
  void onReApproach() {
    if (!isReadyOrWorking()) return;
    this->emitState(ReadyState{false, true});
    this->emitState(ReadyState{});
  }

  QCoro::Task<void> onException(DeviceCommunicationError error) {
    auto self = this->shared_from_this();
    if (isPaused() || this->isClosed()) co_return;
    if (isPausingFailure(error)) {
      co_await paused();
      co_return;
    }
    auto notifying = services_.haptic->notifyUserSuccess();
    co_await std::move(notifying);
    if (isPaused()) co_return;
    if (services_.showLogOnErrors) services_.showLogOnErrors();
    this->emitState(ErrorState{std::move(error), nextFlowEmission()});
  }

  QCoro::Task<void> paused() {
    auto self = this->shared_from_this();
    auto disconnecting = services_.deviceServices->disconnectFromDevice();
    co_await std::move(disconnecting);
    this->emitState(PausedState{nextFlowEmission()});
  }

  DeviceFlowServices services_;
  std::chrono::system_clock::time_point operationStart_ = std::chrono::system_clock::now();
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
