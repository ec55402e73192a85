#pragma once
#include <memory>
#include <vector>

#include "device_communication/connectivity/usb/usb_gateway.h"
#include "shared/async/stream.h"
#include "shared/ioc/service_provider.h"

namespace halvex::usb_plugin {
class UsbGatewayScannerPlugin;
struct PluginUsbGateway;
}

namespace halvex::usb {

// Discovery of USB gateways: every present gateway port first (as added), then arrivals and
// removals as they happen, until the listener cancels.
class UsbGatewayScanner {
public:
  virtual ~UsbGatewayScanner() = default;
  // ArgumentError "gatewayTypes must not be empty" for an empty list.
  virtual Stream<UsbGatewayChangeNotification> notifyChanges(std::vector<UsbGatewayType> gatewayTypes) = 0;
};

class UsbGatewayScannerImpl : public UsbGatewayScanner {
public:
  UsbGatewayScannerImpl();
  explicit UsbGatewayScannerImpl(std::shared_ptr<usb_plugin::UsbGatewayScannerPlugin> plugin);
  Stream<UsbGatewayChangeNotification> notifyChanges(std::vector<UsbGatewayType> gatewayTypes) override;

private:
  std::shared_ptr<usb_plugin::UsbGatewayScannerPlugin> plugin_;
};

// Names and types as the discovery lists them: "HALVEX" in YKN names reads "Halvex"; a Zuzidud
// is "Halvex Zuzidud" plus the parenthesised part of its friendly name.
UsbGateway fromPlugin(const usb_plugin::PluginUsbGateway& gateway);

// Registers UsbGatewayScanner as a singleton.
void addUsbGatewayScanner(ioc::ServiceCollection& services);

}  // namespace halvex::usb
