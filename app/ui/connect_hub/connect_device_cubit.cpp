/*
 * Merges the Bluetooth status, the NFC availability and the demo mode setting into one state. Each
 * listener copies the current state, replaces its own field and emits the copy, so the latest
 * values of the other two streams are kept.
 */
#include "ui/connect_hub/connect_device_cubit.h"

namespace halvex::ui {

ConnectDeviceCubit::ConnectDeviceCubit(std::shared_ptr<settings::GeneralSettingsServices> generalSettings,
                                       std::shared_ptr<OsApi> osApi)
    : ConnectDeviceCubit(Sources{osApi->observeBleStatus(), osApi->observeNfcAvailability(),
                                 generalSettings->demoModeEnabledStream()}) {}

ConnectDeviceCubit::ConnectDeviceCubit(Sources sources) : SafeCubit(ConnectDeviceState{}) {
  bleStatus_ = sources.bleStatus.listen([this](BleStatus status) {
    auto next = state();
    next.bleStatus = status;
    emitState(next);
  });
  nfcAvailability_ = sources.nfcAvailability.listen([this](NfcAvailability availability) {
    if (availability == state().nfcAvailability) return;
    auto next = state();
    next.nfcAvailability = availability;
    emitState(next);
  });
  demoMode_ = sources.demoModeEnabled.listen([this](bool enabled) {
    auto next = state();
    next.demoModeEnabled = enabled;
    emitState(next);
  });
}

ConnectDeviceCubit::~ConnectDeviceCubit() { close(); }

// The listeners capture this, so they are cancelled before the base class closes the state stream.
// The destructor takes the same path.
void ConnectDeviceCubit::close() {
  bleStatus_.cancel();
  nfcAvailability_.cancel();
  demoMode_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
