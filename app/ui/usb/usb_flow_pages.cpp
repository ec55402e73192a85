/*
 * Supplies the USB flow with widget factories instead of finished widgets. Each function packs the
 * context and services it was given into closures, and a screen or page comes into being only when
 * the flow calls one, a new widget per call. The closures hold their own copies, so they can
 * outlive the call that made them, and the shared pointers among them keep the services alive as
 * long. Failures are put into words by ErrorMessageMapper.
 */
#include "ui/usb/usb_flow_pages.h"

#include "ui/common/common_widgets.h"
#include "ui/communication_errors/error_message_mapper.h"
#include "ui/usb/discover_qv_devices.h"
#include "ui/usb/discover_usb_gateways.h"

namespace halvex::ui {

namespace {
// An empty name gives a source with no function in it, not one that returns an empty string.
ErrorMessageMapper::AppNameSource appNameOf(const std::string& name) {
  if (name.empty()) return {};
  return [name] { return name; };
}
}  // namespace

UsbDiscoveryBuilders usbDiscoveryScreens(UsbWorkflowContext context, UsbDiscoveryServices services) {
  UsbDiscoveryBuilders builders;
  builders.gateways = [context, services](UsbGatewayDiscoveryOptions gateways) -> QWidget* {
    DiscoverUsbGatewaysOptions options;
    options.showQvConfigurationButton = gateways.showQvConfigurationButton;
    options.autoConnect = false;
    // The options arrive by value, so moving the callbacks out leaves the caller's copy whole.
    options.onConnected = std::move(gateways.onConnected);
    options.onQvConfigurationClosed = std::move(gateways.onQvConfigurationClosed);
    // No onBack: the header's back arrow pops the route the flow stands in.
    return new DiscoverUsbGateways(context, services, std::move(options));
  };
  builders.busDevices = [context, services](std::shared_ptr<usb::UsbDeviceConnector> connector,
                                            UsbBusDiscoveryOptions bus) -> QWidget* {
    DiscoverQvDevicesOptions options;
    options.inModal = bus.inModal;
    options.showHeader = bus.showHeader;
    options.disableTabNavigationOnSelect = bus.disableTabNavigationOnSelect;
    options.onSwitchGateway = bus.onSwitchGateway;
    options.onBack = bus.onSwitchGateway;  // going back leaves the gateway, never the route
    options.onQvConfigurationClosed = bus.onQvConfigurationClosed;
    options.autoSelectAnyDevice = false;
    // The flow's callback takes no device, so the argument is dropped here. This wrapper is never
    // empty itself, so the check for a missing callback has to sit inside it.
    options.onDeviceSelected = [selected = bus.onDeviceSelected](const usb::QvDevice&) {
      if (selected) selected();
    };
    return new DiscoverQvDevices(context, services, std::move(connector), std::move(options));
  };
  return builders;
}

UsbStatusPageBuilder usbWorkflowStatusPages(UsbWorkflowContext given, std::shared_ptr<usb::UsbDeviceConnectorHandler> handler) {
  return [given, handler](const UsbStatusPageModel& page) -> QWidget* {
    using Kind = UsbStatusPageModel::Kind;
    // Copied per page so that the type is read when the page is built: after a switch of gateway
    // the next page shows the new picture. Without a handler or a selection the context's own type
    // stays.
    UsbWorkflowContext context = given;
    if (handler && handler->selectedGateway()) context.selectedGatewayType = handler->selectedGateway()->type;
    switch (page.kind) {
      case Kind::loading:
        return new UsbWorkflowLoadingStatus(context, page.inModal, page.showConnectDeviceButton, page.title, page.text,
                                            page.onCancel, page.isCancelling);
      case Kind::connected:
        return new UsbWorkflowConnectedStatus(context, page.inModal, page.showConnectDeviceButton, page.title, page.text);
      case Kind::paused:
        return new UsbWorkflowPausedStatus(context, page.inModal, page.showConnectDeviceButton, page.title, page.text,
                                           page.onRetry, page.onSwitchGateway, page.onBack);
      case Kind::error:
        // A page without an error passes a null exception pointer, which leaves the retry button
        // enabled.
        return new UsbWorkflowErrorStatus(context, page.inModal, page.showConnectDeviceButton, page.title, page.onRetry,
                                          page.onSwitchGateway, page.onBack, page.addressLabel,
                                          page.error ? page.error->pointer() : std::exception_ptr());
    }
    // Reached only by a kind outside the cases above; the caller still gets a widget and not null.
    return new QWidget;
  };
}

DeviceErrorText usbErrorText(std::shared_ptr<const l10n::AppLocalizations> texts, std::string appName) {
  return [texts, appName](const DeviceCommunicationError& error, const std::optional<std::string>& addressLabel) {
    return qtext(ErrorMessageMapper::getUsbPageMessage(*texts, error.pointer(), addressLabel, appNameOf(appName)));
  };
}

}  // namespace halvex::ui
