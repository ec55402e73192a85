#pragma once
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "application/device_connection/connection_holders.h"
#include "application/platform/os_api.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct NfcButtonState {
  NfcAvailability nfcAvailability = NfcAvailability::notSupported;
  // One-shot: the user pressed the button and the view is to act on it.
  bool connectWithNfc = false;
  bool operator==(const NfcButtonState&) const = default;
};

// The NFC button's state: the platform's NFC availability and the pending press. A press records
// NFC as the connection kind and lets go of any connected converter.
class NfcButtonCubit final : public SafeCubit<NfcButtonState>, public std::enable_shared_from_this<NfcButtonCubit> {
public:
  struct Dependencies {
    // Fetched at a press only: the converter link is made when first needed.
    std::function<std::shared_ptr<ble::BleGatewayManager>()> gateways;
    std::shared_ptr<ConnectionTypeService> connectionType;
    Stream<NfcAvailability> nfcAvailability;
    std::function<void()> openNfcSettings;  // none: nothing opens
    std::chrono::milliseconds pressDelay{100};
  };
  explicit NfcButtonCubit(Dependencies dependencies);
  static std::shared_ptr<NfcButtonCubit> fromServiceLocator();

  QCoro::Task<void> connectWithNfc();
  void cancel();
  void openNfcSettings();
  void close() override;

private:
  Dependencies d_;
  Subscription availability_;
};

}  // namespace halvex::ui
