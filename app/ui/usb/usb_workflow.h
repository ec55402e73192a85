#pragma once
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "device_communication/connectivity/usb/usb_gateway.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

class ScreenCubit;

// Where the status page reads the gateway in use and reports the connect-device button.
struct UsbWorkflowContext : ConnectScreenContext {
  std::shared_ptr<ScreenCubit> screen;                    // none: the button is left alone
  std::optional<usb::UsbGatewayType> selectedGatewayType;  // of the connector handler
  std::function<void()> contactSupport;
};

struct UsbWorkflowOptions {
  QString title;
  QString text;
  QWidget* statusIcon = nullptr;
  bool inModal = false;
  bool showConnectDeviceButton = false;
  bool isError = false;
  bool isPaused = false;
  bool canPop = false;
  bool isCancelling = false;
  std::function<void()> onRetry;
  std::function<void()> onBack;
  std::function<void()> onCancel;
  bool retryDisabled = false;
  std::function<void()> onSwitchGateway;
};

// The status page of every USB communication: title and text, the gateway picture with a status
// symbol, and by situation the retry buttons, contact support and cancel.
class UsbWorkflow : public QWidget {
  Q_OBJECT
public:
  UsbWorkflow(const UsbWorkflowContext& context, UsbWorkflowOptions options, QWidget* parent = nullptr);
  const UsbWorkflowOptions& options() const { return options_; }
  bool canPop() const { return options_.canPop; }
  // "ykn.svg" for a YKN gateway, else the generic picture.
  static std::string gatewayPicture(std::optional<usb::UsbGatewayType> type);

private:
  UsbWorkflowOptions options_;
};

// The retry row: "USB" (disabled when asked) and "Switch converter"; stacked on mobile widths.
class RetryConnectionButtons final : public QWidget {
  Q_OBJECT
public:
  RetryConnectionButtons(const ConnectScreenContext& context, std::function<void()> onRetry, bool retryDisabled,
                         std::function<void()> onSwitchGateway, QWidget* parent = nullptr);
  bool isStacked() const { return stacked_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void place();
  QWidget* retry_;
  QWidget* switchGateway_;
  bool stacked_ = false;
};

class UsbWorkflowLoadingStatus final : public UsbWorkflow {
public:
  UsbWorkflowLoadingStatus(const UsbWorkflowContext& context, bool inModal, bool showConnectDeviceButton, QString title,
                           QString text, std::function<void()> onCancel = {}, bool isCancelling = false);
};

class UsbWorkflowConnectedStatus final : public UsbWorkflow {
public:
  UsbWorkflowConnectedStatus(const UsbWorkflowContext& context, bool inModal, bool showConnectDeviceButton,
                             QString title, QString text);
};

class UsbWorkflowPausedStatus final : public UsbWorkflow {
public:
  UsbWorkflowPausedStatus(const UsbWorkflowContext& context, bool inModal, bool showConnectDeviceButton, QString title,
                          QString text, std::function<void()> onRetry, std::function<void()> onSwitchGateway,
                          std::function<void()> onBack = {});
};

class UsbWorkflowErrorStatus final : public UsbWorkflow {
public:
  // The text is the communication error message of `error` with the bus address `addressLabel`;
  // "USB" is disabled when the gateway itself is lost or unavailable.
  UsbWorkflowErrorStatus(const UsbWorkflowContext& context, bool inModal, bool showConnectDeviceButton, QString title,
                         std::function<void()> onRetry, std::function<void()> onSwitchGateway,
                         std::function<void()> onBack, std::optional<std::string> addressLabel,
                         std::exception_ptr error);
};

}  // namespace halvex::ui
