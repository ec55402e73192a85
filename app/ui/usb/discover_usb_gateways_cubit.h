#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "application/communication_state/communication_state_repository.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct DiscoverUsbGatewaysState {
  std::vector<usb::UsbGateway> gateways;  // no duplicates, sorted by port name as text
  std::optional<usb::UsbGateway> selectedGateway;
  std::shared_ptr<usb::UsbDeviceConnector> deviceConnector;
  bool connecting = false;
  bool isError = false;  // one-shot: true in exactly one emitted state
  bool communicationBlocked = false;

  static DiscoverUsbGatewaysState initial(CommunicationState state);
  bool operator==(const DiscoverUsbGatewaysState&) const = default;
};

// Lists the USB gateways as they come and go and opens one through the application-wide connector
// handler, which keeps the connection after this holder is closed.
class DiscoverUsbGatewaysCubit final : public SafeCubit<DiscoverUsbGatewaysState> {
public:
  struct Dependencies {
    std::shared_ptr<CommunicationStateRepository> communicationState;
    std::shared_ptr<usb::UsbDeviceConnectorHandler> connectorHandler;
    std::shared_ptr<usb::UsbGatewayScanner> gatewayScanner;
  };
  DiscoverUsbGatewaysCubit(bool autoConnect, Dependencies dependencies,
                           std::chrono::milliseconds autoConnectDelay = std::chrono::seconds(1));
  ~DiscoverUsbGatewaysCubit() override;

  QCoro::Task<void> startScanningForGateways();
  void stopScanningForGateways();
  QCoro::Task<void> connectToGateway(usb::UsbGateway gateway);
  void close() override;

private:
  void onGatewayChange(const usb::UsbGatewayChangeNotification& change);
  template <typename F>
  void update(F&& change) {
    auto next = state();
    change(next);
    emitState(std::move(next));
  }

  bool autoConnect_;
  Dependencies d_;
  std::chrono::milliseconds autoConnectDelay_;
  Subscription gatewaySubscription_;
  bool gatewaysPaused_ = false;  // while communication is blocked
  Subscription communicationSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvex::ui
