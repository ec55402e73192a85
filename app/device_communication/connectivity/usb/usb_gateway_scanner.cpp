/*
 * Passes gateway arrivals and removals from the USB plugin on to the application, translating the
 * gateway types on the way in and each notification on the way out. The default constructor
 * supplies a real plugin, and the other accepts one from the caller.
 */
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"

#include "shared/exceptions/state_error.h"
#include "usb_plugin/usb_gateway_scanner_plugin.h"

namespace halvex::usb {

UsbGatewayScannerImpl::UsbGatewayScannerImpl()
    : UsbGatewayScannerImpl(std::make_shared<usb_plugin::UsbGatewayScannerPlugin>()) {}

UsbGatewayScannerImpl::UsbGatewayScannerImpl(std::shared_ptr<usb_plugin::UsbGatewayScannerPlugin> plugin)
    : plugin_(std::move(plugin)) {}

Stream<UsbGatewayChangeNotification> UsbGatewayScannerImpl::notifyChanges(std::vector<UsbGatewayType> gatewayTypes) {
  if (gatewayTypes.empty()) throw ArgumentError("gatewayTypes must not be empty");
  std::vector<usb_plugin::UsbGatewayType> pluginTypes;
  // The cast carries the number over unchanged, so both enums must number their types alike.
  for (UsbGatewayType type : gatewayTypes) pluginTypes.push_back(static_cast<usb_plugin::UsbGatewayType>(type));
  return plugin_->notifyChanges(pluginTypes, true).map([](const usb_plugin::PluginUsbGatewayChangeNotification& n) {
    return UsbGatewayChangeNotification{n.added, fromPlugin(n.gateway)};
  });
}

UsbGateway fromPlugin(const usb_plugin::PluginUsbGateway& gateway) {
  UsbGateway converted;
  converted.comPort = gateway.portName;
  converted.serialNumber = gateway.deviceIdPart;
  // Number 0 becomes ykn and 1 or higher becomes halvexLink.
  converted.type = static_cast<int>(gateway.type) >= 1 ? UsbGatewayType::halvexLink : UsbGatewayType::ykn;
  converted.firmwareVersion = "N/A";
  if (converted.type == UsbGatewayType::ykn) {
    std::string name = gateway.friendlyName;
    // The search resumes six characters on, past the text just replaced, so each occurrence is
    // handled once.
    for (size_t at = name.find("HALVEX"); at != std::string::npos; at = name.find("HALVEX", at + 6))
      name.replace(at, 6, "Halvex");
    converted.name = name;
  } else {
    converted.name = "Halvex Zuzidud";
    // For example, "Link (COM4)" gives "Halvex Zuzidud (COM4)", and without a parenthesis the name
    // stays bare.
    if (const size_t paren = gateway.friendlyName.find('('); paren != std::string::npos)
      converted.name += " " + gateway.friendlyName.substr(paren);
  }
  return converted;
}

void addUsbGatewayScanner(ioc::ServiceCollection& services) {
  services.addSingletonFactory<UsbGatewayScanner>([] { return std::make_shared<UsbGatewayScannerImpl>(); });
}

}  // namespace halvex::usb
