#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui_library {
class ListItem;
}

namespace halvex::ui {

struct UsbGatewaySettingsCardState {
  bool isUsbGatewayConnected = false;
  std::string gatewayName;
  bool operator==(const UsbGatewaySettingsCardState&) const = default;
};

// Whether a USB gateway is open, and its name; false again as soon as it is unplugged, closed or
// switched for another.
class UsbGatewaySettingsCardCubit final : public SafeCubit<UsbGatewaySettingsCardState> {
public:
  UsbGatewaySettingsCardCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                              std::shared_ptr<usb::UsbGatewayScanner> scanner);
  ~UsbGatewaySettingsCardCubit() override;
  void close() override;

private:
  void showConnector(const std::shared_ptr<usb::UsbDeviceConnector>& connector);

  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler_;
  Subscription connectors_;
  Subscription gateways_;
};

// The open USB gateway by name, leading to its settings page; no space while none is open.
class UsbGatewaySettingsCard final : public QWidget {
  Q_OBJECT
public:
  UsbGatewaySettingsCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                         std::shared_ptr<UsbGatewaySettingsCardCubit> cubit, std::function<void()> openSettings,
                         QWidget* parent = nullptr);
  ~UsbGatewaySettingsCard() override;
  // None while no gateway is open.
  ui_library::ListItem* row() const { return row_; }

private:
  void follow(const UsbGatewaySettingsCardState& state);
  void rebuild(const UsbGatewaySettingsCardState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<UsbGatewaySettingsCardCubit> cubit_;
  std::function<void()> openSettings_;
  QWidget* content_ = nullptr;
  ui_library::ListItem* row_ = nullptr;
  std::string shownName_;
  Subscription states_;
};

// A settings-tab card of one gateway: its picture and name in a row that opens its settings page.
// `row` gets the row, named `rowName`.
QWidget* makeGatewaySettingsCard(const ui_library::Theme& theme, const QString& title, const std::string& gatewayName,
                                 std::function<void()> openSettings, const char* rowName, ui_library::ListItem** row);
// Takes a card built so out of `holder`'s layout; it goes with the next event loop pass.
void dropGatewaySettingsCard(QWidget* holder, QWidget*& card);

}  // namespace halvex::ui
