/*
 * Declares the connect hub's state and its holder, which is fed by three streams and publishes a
 * new state when one of them changes a field.
 */
#pragma once
#include <memory>

#include "application/platform/os_api.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

// These values hold until the streams deliver: NFC counts as not supported and demo mode as off.
// emitState uses the equality to drop repeats.
struct ConnectDeviceState {
  BleStatus bleStatus = BleStatus::unknown;
  NfcAvailability nfcAvailability = NfcAvailability::notSupported;
  bool demoModeEnabled = false;
  bool operator==(const ConnectDeviceState&) const = default;
};

// The connect hub's state: which connection kinds the platform offers and whether demo mode is on.
class ConnectDeviceCubit final : public SafeCubit<ConnectDeviceState> {
public:
  // Lets a caller supply the streams directly, without the settings and platform services.
  struct Sources {
    Stream<BleStatus> bleStatus;
    Stream<NfcAvailability> nfcAvailability;
    Stream<bool> demoModeEnabled;
  };
  ConnectDeviceCubit(std::shared_ptr<settings::GeneralSettingsServices> generalSettings, std::shared_ptr<OsApi> osApi);
  explicit ConnectDeviceCubit(Sources sources);
  ~ConnectDeviceCubit() override;
  void close() override;

private:
  Subscription bleStatus_;
  Subscription nfcAvailability_;
  Subscription demoMode_;
};

}  // namespace halvex::ui
