#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/usb_flow/usb_flow_cubit.h"

namespace halvex::ui {

// What bus device discovery is given by the USB flow.
struct UsbBusDiscoveryOptions {
  bool inModal = false;
  bool showHeader = false;
  bool disableTabNavigationOnSelect = false;
  std::function<void()> onDeviceSelected;  // after the connector holds the chosen device
  std::function<void()> onSwitchGateway;   // also the back gesture
  // The bus configuration window closed: the list goes on with the gateway open now.
  std::function<void()> onQvConfigurationClosed;
};

// What gateway discovery is given by the USB flow.
struct UsbGatewayDiscoveryOptions {
  bool showQvConfigurationButton = false;
  std::function<void(std::shared_ptr<usb::UsbDeviceConnector>)> onConnected;
  // The bus configuration window closed: a gateway it opened leads on to bus device selection.
  std::function<void()> onQvConfigurationClosed;
};

// The discovery screens of the USB road (gateway discovery opens a gateway through the
// application-wide handler; bus device discovery selects a device behind it).
struct UsbDiscoveryBuilders {
  std::function<QWidget*(UsbGatewayDiscoveryOptions)> gateways;
  std::function<QWidget*(std::shared_ptr<usb::UsbDeviceConnector>, UsbBusDiscoveryOptions)> busDevices;
};
// Until the discovery screens of the connection screens are wired: pages that say what to do and
// follow the handler (a gateway opened and a device selected elsewhere lead on).
UsbDiscoveryBuilders placeholderUsbDiscovery(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts);

struct UsbFlowOptions {
  bool inModal = false;
  bool showHeader = false;
  bool disableTabNavigationOnSelect = false;
  std::function<void(std::shared_ptr<usb::UsbDeviceConnector>)> onConnected;
  std::function<QWidget*(std::shared_ptr<usb::UsbDeviceConnector>)> connectedViewBuilder;
};

// Shows gateway discovery, bus device discovery or the embedder's connected view, by the state
// of its UsbFlowCubit. Closing the flow leaves the USB connection open for the next screen.
class UsbFlow final : public QWidget {
  Q_OBJECT
public:
  UsbFlow(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler, UsbDiscoveryBuilders discovery, UsbFlowOptions options,
          QWidget* parent = nullptr);
  ~UsbFlow() override;
  const std::shared_ptr<UsbFlowCubit>& cubit() const { return cubit_; }
  QWidget* currentView() const { return current_; }

private:
  void render(const UsbFlowState& state);
  void showView(QWidget* view);

  UsbDiscoveryBuilders discovery_;
  UsbFlowOptions options_;
  std::shared_ptr<UsbFlowCubit> cubit_;
  Subscription subscription_;
  QPointer<QWidget> current_;
};

}  // namespace halvex::ui
