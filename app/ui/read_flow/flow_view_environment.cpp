/*
 * Fills the gaps of a flow environment so that the shell callbacks, page builders and error texts
 * can be called without a check. It works on a copy and leaves the caller's environment as it was.
 * The texts, connection type and USB handler get no default here.
 */
#include "ui/read_flow/flow_view_environment.h"

#include "ui/usb/usb_flow_pages.h"

namespace halvex::ui {

FlowViewEnvironment FlowViewEnvironment::completed() const {
  FlowViewEnvironment e = *this;
  if (!e.setTabNavigationBarDisabled) e.setTabNavigationBarDisabled = [](bool) {};
  if (!e.setConnectDeviceButtonVisible) e.setConnectDeviceButtonVisible = [](bool) {};
  if (!e.popToHome) e.popToHome = [] {};
  if (!e.restartReadRoute) e.restartReadRoute = [] {};
  // The discovery builders are replaced as a set: if just one of these two is given, it gives way
  // to the placeholders too.
  if (!e.discovery.gateways || !e.discovery.busDevices) e.discovery = placeholderUsbDiscovery(e.theme, e.texts);
  if (!e.statusPage) e.statusPage = usbWorkflowStatusPages(UsbWorkflowContext{{e.theme, e.texts, e.appName}, e.screen, {}, {}}, e.usb);
  if (!e.errorText) e.errorText = usbErrorText(e.texts, e.appName);
  return e;
}

DeviceFlowServices FlowViewEnvironment::services(std::shared_ptr<DeviceConnector> connector) const {
  return servicesFor ? servicesFor(std::move(connector)) : DeviceFlowServices::fromLocator(std::move(connector));
}

}  // namespace halvex::ui
