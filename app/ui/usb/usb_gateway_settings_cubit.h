#pragma once
#include <memory>
#include <optional>
#include <string>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

// True when a gateway notification means the open gateway is gone: it was unplugged, or no
// gateway is selected any more (closed, or switched for another).
bool openUsbGatewayWentAway(const usb::UsbDeviceConnectorHandler& handler,
                            const usb::UsbGatewayChangeNotification& change);

struct UsbGatewaySettingsState {
  std::optional<std::string> firmwareVersion = std::string();
  std::optional<std::string> name = std::string();
  bool closeMe = false;  // the page must close
  bool operator==(const UsbGatewaySettingsState&) const = default;
};

// Follows the open USB gateway: its name and firmware version; asks the page to close when that
// gateway is unplugged or none is selected any more.
class UsbGatewaySettingsCubit final : public SafeCubit<UsbGatewaySettingsState> {
public:
  UsbGatewaySettingsCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                          std::shared_ptr<usb::UsbGatewayScanner> scanner);
  ~UsbGatewaySettingsCubit() override;
  void close() override;

private:
  void showConnector(const std::shared_ptr<usb::UsbDeviceConnector>& connector);

  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler_;
  Subscription connectorSubscription_;
  Subscription gatewaySubscription_;
};

}  // namespace halvex::ui
