#pragma once
#include <memory>
#include <variant>

#include <QCoro/QCoroTask>

#include "ui/cubit/safe_cubit.h"
#include "ui/read_flow/device_flow_support.h"
#include "ui/read_flow/read_flow_state.h"

namespace halvex::ui {

// What the read and the write share in how they end: a pausing failure (cancel, communication
// withdrawn) disconnects and pauses, any other failure becomes the error state, and nothing
// replaces a pause but the user's retry.
template <typename State, typename ErrorState, typename PausedState>
class DeviceFlowCubit : public SafeCubit<State>,
                        public std::enable_shared_from_this<DeviceFlowCubit<State, ErrorState, PausedState>> {
public:
  const DeviceFlowServices& services() const { return services_; }

protected:
  DeviceFlowCubit(State initial, DeviceFlowServices services)
      : SafeCubit<State>(std::move(initial)), services_(std::move(services)) {}

  bool isPaused() const { return std::holds_alternative<PausedState>(this->state()); }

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
};

}  // namespace halvex::ui
