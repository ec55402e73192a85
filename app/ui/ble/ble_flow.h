#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "application/communication_state/communication_state_repository.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "device_communication/device/halvex_device.h"
#include "l10n/app_localizations.h"
#include "ui/ble/discover_ble_gateways.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/nfc/connect_controls.h"

class QVBoxLayout;

namespace halvex::ui {

struct BleFlowState {
  enum class Kind { checkIfConnectedToBleGateway, connectToBleGateway, connectedToBleGateway, connectionToBleGatewayFailed };
  Kind kind = Kind::checkIfConnectedToBleGateway;
  std::shared_ptr<DeviceConnector> connector;
  // Compared by identity: the subscriptions emit one constant failure, onConnectionError a new one.
  std::shared_ptr<const BleGatewayDisconnectedException> exception;
  bool operator==(const BleFlowState&) const = default;

  static BleFlowState connectToBleGateway() { return {Kind::connectToBleGateway, nullptr, nullptr}; }
  static BleFlowState connectedToBleGateway(std::shared_ptr<DeviceConnector> connector) {
    return {Kind::connectedToBleGateway, std::move(connector), nullptr};
  }
  static BleFlowState failed(std::shared_ptr<const BleGatewayDisconnectedException> exception) {
    return {Kind::connectionToBleGatewayFailed, nullptr, std::move(exception)};
  }
};

// From no converter to a connected one, or to the failure page when the converter is lost.
class BleFlowCubit final : public SafeCubit<BleFlowState> {
public:
  BleFlowCubit(std::shared_ptr<ble::BleGatewayManager> gateways, std::shared_ptr<CommunicationStateRepository> communication);
  static std::shared_ptr<BleFlowCubit> fromServiceLocator();

  QCoro::Task<void> checkIfConnectedToBleGateway();
  void onRetry();
  void onConnectionError();
  QCoro::Task<void> onDisconnectFromGateway();
  // The connected gateway's link to its device, handed on by the discovery.
  void onConnectedToGateway(std::shared_ptr<DeviceConnector> connector);
  // While the converter's firmware update is open it answers for the converter: its own dialog
  // covers a lost converter, and closing it lets the converter go on purpose, after which the
  // discovery scans again. Meanwhile a disconnection does not fail the flow.
  void setFirmwareUpdateOpen(bool open) { firmwareUpdateOpen_ = open; }
  void close() override;

private:
  std::shared_ptr<ble::BleGatewayManager> gateways_;
  Subscription connectionStates_, communication_;
  std::optional<ble::DeviceConnectionState> lastConnectionState_;
  bool lettingGo_ = false;
  bool firmwareUpdateOpen_ = false;
};

struct BleFlowParams {
  bool inModal = false;
  bool inWorkflow = false;
  bool isWriteFlow = false;
  std::function<void()> onBack;
  std::function<void()> onConnectingToGateway;
  std::function<void(std::shared_ptr<DeviceConnector>)> onConnectedToGateway;
  std::function<void(std::exception_ptr)> onGatewayConnectionFailed;
  std::function<QWidget*(std::shared_ptr<DeviceConnector>, std::function<void()> retry)> connectedViewBuilder;
};

// What the flow builds its parts with (the service locator's by default).
struct BleFlowParts {
  std::shared_ptr<BleFlowCubit> cubit;
  std::function<std::shared_ptr<DiscoverBleGatewayCubit>()> discoveryCubit;
  DiscoverBleGatewaysHooks discoveryHooks;  // onBack is the flow's own
  ConnectControls controls;
  std::shared_ptr<ScreenCubit> screen;
  std::shared_ptr<NavigationCubit> navigation;
};

class BleFlow final : public QWidget {
  Q_OBJECT
public:
  BleFlow(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts, BleFlowParams params,
          BleFlowParts parts, QWidget* parent = nullptr);
  ~BleFlow() override;

  BleFlowCubit& cubit() const { return *parts_.cubit; }
  QWidget* shown() const { return shown_; }

private:
  void onState(const BleFlowState& state);
  void render(const BleFlowState& state);
  void onBackOnDiscovery();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  BleFlowParams params_;
  BleFlowParts parts_;
  QVBoxLayout* column_;
  QWidget* shown_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Subscription subscription_;
};

}  // namespace halvex::ui
