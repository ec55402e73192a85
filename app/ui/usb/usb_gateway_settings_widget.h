#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/usb/connect_widgets.h"
#include "ui/usb/usb_gateway_settings_cubit.h"

namespace halvex::ui_library {
class ListItem;
}

namespace halvex::ui {

// The open USB gateway's page in the settings tab: its name and firmware version. It closes
// itself (onClose) when that gateway is unplugged or none is selected any more.
class UsbGatewaySettingsWidget final : public QWidget {
  Q_OBJECT
public:
  UsbGatewaySettingsWidget(const ConnectScreenContext& context, std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                           std::shared_ptr<usb::UsbGatewayScanner> scanner, std::function<void()> onClose,
                           QWidget* parent = nullptr);
  ~UsbGatewaySettingsWidget() override;
  UsbGatewaySettingsCubit& cubit() { return *cubit_; }
  QString shownName() const;
  QString shownFirmwareVersion() const;
  QWidget* divider() const { return divider_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void render(const UsbGatewaySettingsState& state);

  ConnectScreenContext context_;
  std::function<void()> onClose_;
  std::shared_ptr<UsbGatewaySettingsCubit> cubit_;
  Subscription subscription_;
  QWidget* rows_ = nullptr;
  ui_library::ListItem* nameRow_ = nullptr;
  ui_library::ListItem* firmwareRow_ = nullptr;
  QWidget* divider_ = nullptr;
  bool closed_ = false;
};

}  // namespace halvex::ui
