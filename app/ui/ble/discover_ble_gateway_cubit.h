#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/communication_state/communication_state_repository.h"
#include "application/platform/os_api.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "infrastructure/data_provider/ble_gateway_settings_repository.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

enum class GatewayStatus { unconnected, connecting, connected };

struct HalvexGatewayUiModel {
  std::string id;
  std::string displayName;
  bool operator==(const HalvexGatewayUiModel&) const = default;
};

struct DiscoverBleGatewayState {
  std::vector<HalvexGatewayUiModel> halvexGatewayList;
  bool isScanning = false;
  std::optional<std::string> selectedGateway;
  GatewayStatus gatewayStatus = GatewayStatus::unconnected;
  bool showFirmwareUpdateDialog = false;
  bool showLowBatteryLevelDialog = false;
  bool startFirmwareUpdate = false;
  std::optional<BleStatus> bleStatus;
  bool showBleDisabledPopup = false;
  bool showConnectionErrorToast = false;
  // One-shot: a connected converter with no device in its NFC field was let go again.
  bool showNoFieldDeviceToast = false;
  // The connected gateway's link to its device, handed on with `gatewayStatus` connected.
  std::shared_ptr<DeviceConnector> deviceLink;
  bool operator==(const DiscoverBleGatewayState&) const = default;
};

// Scans for the maker's BLE gateways, lists them, connects to the chosen or the stored one and
// raises the dialogs of a gateway that needs a firmware update. A connected gateway whose link
// reaches a device is kept and its link handed on; any other is let go again, with a toast that
// asks for the converter to be held to the device.
class DiscoverBleGatewayCubit final : public SafeCubit<DiscoverBleGatewayState>,
                                      public std::enable_shared_from_this<DiscoverBleGatewayCubit> {
public:
  struct Dependencies {
    std::shared_ptr<ble::BleGatewayManager> gateways;
    std::shared_ptr<settings::BleGatewaySettingsService> settings;
    std::shared_ptr<CommunicationStateRepository> communicationState;
    std::shared_ptr<OsApi> osApi;
    std::function<void()> openBluetoothSettings;  // none: nothing opens
  };
  // Call start() once the holder is owned by a shared pointer.
  explicit DiscoverBleGatewayCubit(Dependencies dependencies);
  static std::shared_ptr<DiscoverBleGatewayCubit> create(Dependencies dependencies);
  static std::shared_ptr<DiscoverBleGatewayCubit> fromServiceLocator();

  QCoro::Task<void> startScan();
  QCoro::Task<void> stopScan();
  void stopScanAndResetGatewayList();
  void resetState();
  QCoro::Task<void> connectToGateway(std::string id);
  QCoro::Task<void> tryAutoConnectToBleGateway(std::vector<HalvexGatewayUiModel> gateways);
  QCoro::Task<void> continueWithConnectedGateway();
  QCoro::Task<void> disconnectFromConnectedGateway();
  void showBleDisabledPopup();
  void hideBleDisabledPopup();
  void showBleGatewayFirmwareUpdateWarning();
  void onFirmwareUpdateStarted();
  QCoro::Task<void> setBleGatewayAutoConnect();
  void openBluetoothSettings();
  void close() override;

  bool lostConnectionWhileBlocked() const { return lostConnectionWhileBlocked_; }

private:
  void start();
  template <typename Change>
  void update(Change change) {
    auto next = state();
    change(next);
    emitState(std::move(next));
  }
  void onBleStatus(BleStatus status);
  QCoro::Task<void> onCommunicationState(CommunicationState state);
  void showConnectionErrorToast();

  Dependencies d_;
  std::optional<Subscription> bleStatus_, discovery_, communication_;
  bool lostConnectionWhileBlocked_ = false;
};

}  // namespace halvex::ui
