#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/ble/ble_gateway_settings_cubit.h"

class QVBoxLayout;

namespace halvex::ui_library {
class Expandable;
class HalvexButton;
class HalvexSwitch;
class ListItem;
}  // namespace halvex::ui_library

namespace halvex::ui {

// The converter settings of the settings tab: name, automatic connection, firmware version and the
// disconnect button. `onClose` returns the tab to its first route once no converter is connected.
class BleGatewaySettings final : public QWidget {
  Q_OBJECT
public:
  BleGatewaySettings(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                     std::shared_ptr<BleGatewaySettingsCubit> cubit, std::function<void()> onClose, QWidget* parent = nullptr);
  ~BleGatewaySettings() override;

  BleGatewaySettingsCubit& cubit() const { return *cubit_; }
  ui_library::Expandable* nameRow() const { return nameRow_; }
  ui_library::ListItem* autoConnectRow() const { return autoConnectRow_; }
  ui_library::HalvexSwitch* autoConnectSwitch() const { return switch_; }
  ui_library::ListItem* firmwareRow() const { return firmwareRow_; }
  ui_library::HalvexButton* disconnectButton() const { return disconnect_; }
  QWidget* nameField() const { return nameField_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void render();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<BleGatewaySettingsCubit> cubit_;
  std::function<void()> onClose_;
  QVBoxLayout* column_;
  QWidget* page_ = nullptr;
  ui_library::Expandable* nameRow_ = nullptr;
  ui_library::ListItem* autoConnectRow_ = nullptr;
  ui_library::HalvexSwitch* switch_ = nullptr;
  ui_library::ListItem* firmwareRow_ = nullptr;
  ui_library::HalvexButton* disconnect_ = nullptr;
  QWidget* nameField_ = nullptr;
  bool mobile_ = false;
  bool closed_ = false;
  Subscription subscription_;
};

// Kept in the main screen's overlay for as long as it lives; it draws nothing while the link
// reports no battery level.
class BleLowBatteryToastWidget final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDurationSeconds = 1;
  explicit BleLowBatteryToastWidget(std::shared_ptr<BleLowBatteryToastCubit> cubit, QWidget* parent = nullptr);
  ~BleLowBatteryToastWidget() override;
  BleLowBatteryToastCubit& cubit() const { return *cubit_; }

private:
  std::shared_ptr<BleLowBatteryToastCubit> cubit_;
};

}  // namespace halvex::ui
