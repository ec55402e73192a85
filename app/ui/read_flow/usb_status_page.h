#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device_communication/device/device_communication_error.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"

namespace halvex::ui {

// What a USB status page shows for one state of a flow. The flows describe their pages with it;
// a builder renders it (the USB workflow status pages of the connection screens).
struct UsbStatusPageModel {
  enum class Kind { loading, connected, paused, error };
  Kind kind = Kind::loading;
  QString title;
  QString text;
  bool inModal = false;
  bool showConnectDeviceButton = false;
  bool isCancelling = false;
  bool retryDisabled = false;
  std::function<void()> onCancel;         // loading pages: the cancel button
  std::function<void()> onRetry;          // paused and error pages: "USB"
  std::function<void()> onSwitchGateway;  // paused and error pages: "Switch converter"
  std::function<void()> onBack;           // paused and error pages, when the embedder allows it
  std::optional<DeviceCommunicationError> error;
  std::optional<std::string> addressLabel;
};
using UsbStatusPageBuilder = std::function<QWidget*(const UsbStatusPageModel&)>;

// The text of a device-link failure on a USB page (bus address as shown to the user, if any).
using DeviceErrorText = std::function<QString(const DeviceCommunicationError&, const std::optional<std::string>& addressLabel)>;

// The bus address of the connector as the user reads it; none once the connector is gone.
std::optional<std::string> addressLabelOf(const std::weak_ptr<usb::UsbDeviceConnector>& connector);

}  // namespace halvex::ui
