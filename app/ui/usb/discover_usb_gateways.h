#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/usb/connect_widgets.h"
#include "ui/usb/discover_usb_gateways_cubit.h"
#include "ui/usb/usb_discovery_services.h"

class QVBoxLayout;
class QTimer;

namespace halvex::ui_library {
class HalvexToast;
}

namespace halvex::ui {

struct DiscoverUsbGatewaysOptions {
  bool showQvConfigurationButton = false;
  bool autoConnect = false;
  std::function<void(std::shared_ptr<usb::UsbDeviceConnector>)> onConnected;
  std::function<void()> onBack;  // the header's back button; none: pops the nearest route
  // After the bus configuration window closed (the USB flow moves on when a gateway is now open).
  std::function<void()> onQvConfigurationClosed;
};

// The first step of a USB connection: the gateways plugged in, one row each; a tap opens one and,
// a second after success, hands its connector to the embedder.
class DiscoverUsbGateways final : public QWidget {
  Q_OBJECT
public:
  DiscoverUsbGateways(const ConnectScreenContext& context, UsbDiscoveryServices services,
                      DiscoverUsbGatewaysOptions options, QWidget* parent = nullptr);
  ~DiscoverUsbGateways() override;
  DiscoverUsbGatewaysCubit& cubit() { return *cubit_; }
  // The rows in their order (tests and the gallery).
  std::vector<QWidget*> gatewayRows() const { return rows_; }
  QWidget* hintCard() const { return hintCard_; }

private:
  void render(const DiscoverUsbGatewaysState& previous, const DiscoverUsbGatewaysState& state);
  void rebuildList(const DiscoverUsbGatewaysState& state);
  void showConnectErrorToast();

  ConnectScreenContext context_;
  UsbDiscoveryServices services_;
  DiscoverUsbGatewaysOptions options_;
  std::shared_ptr<DiscoverUsbGatewaysCubit> cubit_;
  Subscription subscription_;
  QVBoxLayout* listArea_ = nullptr;
  std::vector<QWidget*> rows_;
  QWidget* hintCard_ = nullptr;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  QTimer* handOver_ = nullptr;
  bool handedOver_ = false;
};

}  // namespace halvex::ui
