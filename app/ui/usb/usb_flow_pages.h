#pragma once
#include <memory>
#include <string>

#include "ui/read_flow/usb_status_page.h"
#include "ui/usb/usb_discovery_services.h"
#include "ui/usb/usb_workflow.h"
#include "ui/usb_flow/usb_flow_view.h"

namespace halvex::ui {

// The connection screens on the read and write flows' USB road.

// Gateway discovery (no automatic opening) and bus device discovery (no automatic selection; the
// back gesture switches the gateway) on the application-wide services.
UsbDiscoveryBuilders usbDiscoveryScreens(UsbWorkflowContext context, UsbDiscoveryServices services);

// The USB workflow status page of each page model: loading, connected, paused or error; the
// picture shows the type of the handler's selected gateway (none: the context's).
UsbStatusPageBuilder usbWorkflowStatusPages(UsbWorkflowContext context,
                                            std::shared_ptr<usb::UsbDeviceConnectorHandler> handler = nullptr);

// The communication error message of a failure on a USB page, with the bus address shown.
DeviceErrorText usbErrorText(std::shared_ptr<const l10n::AppLocalizations> texts, std::string appName = {});

}  // namespace halvex::ui
