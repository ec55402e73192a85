#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"

namespace halvex::ui_library {
class ListItem;
}

namespace halvex::ui {

// The settings tab's card of the connected converter, by name, leading to its settings page; no
// space while no converter is connected.
class BleGatewaySettingsCard final : public QWidget {
  Q_OBJECT
public:
  BleGatewaySettingsCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                         std::shared_ptr<ble::BleGatewayManager> gateways, std::function<void()> openSettings,
                         QWidget* parent = nullptr);
  ~BleGatewaySettingsCard() override;
  // None while no converter is connected.
  ui_library::ListItem* row() const { return row_; }

private:
  void follow(const std::optional<ble::HalvexGateway>& gateway);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::function<void()> openSettings_;
  QWidget* content_ = nullptr;
  ui_library::ListItem* row_ = nullptr;
  std::optional<std::string> shownId_;
  Subscription gateway_;
};

}  // namespace halvex::ui
