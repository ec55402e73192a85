#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device_communication/device/device_communication_error.h"
#include "halvex_ui_library/theme/theme.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "l10n/app_localizations.h"

namespace halvex::ui {

// What a USB status page shows for one state of a flow. The flows describe their pages with it;
// a builder renders it, so the USB workflow page of the connection screens can take over.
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
// Until the full mapping of the connection screens is wired: the texts of the USB failures that the
// flows meet most, else the general "Connection could not be established.".
DeviceErrorText basicUsbErrorText(std::shared_ptr<const l10n::AppLocalizations> texts);

// The bus address of the connector as the user reads it; none once the connector is gone.
std::optional<std::string> addressLabelOf(const std::weak_ptr<usb::UsbDeviceConnector>& connector);

// A plain status page: title, text, a status symbol, retry section and cancel button.
class UsbStatusPage final : public QWidget {
  Q_OBJECT
public:
  UsbStatusPage(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                UsbStatusPageModel model, QWidget* parent = nullptr);
  const UsbStatusPageModel& model() const { return model_; }

private:
  UsbStatusPageModel model_;
};

UsbStatusPageBuilder plainUsbStatusPages(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts);

}  // namespace halvex::ui
