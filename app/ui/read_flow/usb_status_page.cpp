#include "ui/read_flow/usb_status_page.h"

#include "device_communication/connectivity/usb/address_mode.h"

namespace halvex::ui {

std::optional<std::string> addressLabelOf(const std::weak_ptr<usb::UsbDeviceConnector>& connector) {
  if (auto c = connector.lock()) return usb::displayName(c->addressMode());
  return std::nullopt;
}

}  // namespace halvex::ui
