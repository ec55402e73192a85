#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/usb/connect_widgets.h"
#include "ui/usb/usb_discovery_services.h"

class QVBoxLayout;

namespace halvex::ui {

enum class QvLineManagementKind { checkIfConnectedToUsbGateway, connectToUsbGateway, connectedToUsbGateway };

struct QvLineManagementState {
  QvLineManagementKind kind = QvLineManagementKind::checkIfConnectedToUsbGateway;
  std::shared_ptr<usb::UsbDeviceConnector> connector;  // with connectedToUsbGateway
  bool operator==(const QvLineManagementState&) const = default;
};

// Whether a tab's content can be shown: only with an open gateway; a closed or lost connection
// brings the gateway discovery back.
class QvLineManagementCubit final : public SafeCubit<QvLineManagementState> {
public:
  explicit QvLineManagementCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler);
  ~QvLineManagementCubit() override;
  void onConnectedToUsbGateway(std::shared_ptr<usb::UsbDeviceConnector> connector);
  void close() override;

private:
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler_;
  Subscription subscription_;
};

// Shows the content built for the open connector, or the gateway discovery without one.
class QvLineManagementWidget final : public QWidget {
  Q_OBJECT
public:
  using Builder = std::function<QWidget*(std::shared_ptr<usb::UsbDeviceConnector>)>;
  // onContentDropped: the content went away (the connection was lost), whatever it was doing.
  QvLineManagementWidget(const ConnectScreenContext& context, UsbDiscoveryServices services, Builder builder,
                         std::function<void()> onContentDropped = {}, QWidget* parent = nullptr);
  ~QvLineManagementWidget() override;
  QvLineManagementCubit& cubit() { return *cubit_; }
  QWidget* content() const { return content_; }

private:
  void showState(const QvLineManagementState& state);

  ConnectScreenContext context_;
  UsbDiscoveryServices services_;
  Builder builder_;
  std::function<void()> onContentDropped_;
  std::shared_ptr<QvLineManagementCubit> cubit_;
  Subscription subscription_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
};

}  // namespace halvex::ui
