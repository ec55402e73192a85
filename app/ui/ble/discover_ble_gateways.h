#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "l10n/app_localizations.h"
#include "ui/ble/discover_ble_gateway_cubit.h"

class QVBoxLayout;

namespace halvex::ui {

class ScreenCubit;
class NavigationCubit;

// One listed gateway: its status symbol and name; a tap connects while it is enabled.
class GatewayCard final : public QWidget {
  Q_OBJECT
public:
  GatewayCard(const ui_library::Theme& theme, HalvexGatewayUiModel gateway, GatewayStatus status, bool enabled,
              std::function<void(const std::string&)> onTap, QWidget* parent = nullptr);
  const HalvexGatewayUiModel& gateway() const { return gateway_; }
  GatewayStatus status() const { return status_; }
  bool isEnabled() const { return enabled_; }
  void tap();

private:
  HalvexGatewayUiModel gateway_;
  GatewayStatus status_;
  bool enabled_;
  std::function<void(const std::string&)> onTap_;
};

// The hint shown while no gateway is found: a framed text and the switched-on gateway.
QWidget* makeGatewayNotFound(const ui_library::Theme& theme, const l10n::AppLocalizations& texts);

// Where the screen goes and what it tells its surroundings.
struct DiscoverBleGatewaysHooks {
  std::function<void()> onBack;
  // Opens the firmware update route; its result (none: backed out) when it closes.
  std::function<QCoro::Task<std::optional<bool>>()> openFirmwareUpdate;
  // A gateway is connected and its link reaches a device.
  std::function<void(std::shared_ptr<DeviceConnector>)> onConnected;
  std::shared_ptr<ScreenCubit> screen;
  std::shared_ptr<NavigationCubit> navigation;
};

// The first step of a BLE connection: scans for converters, lists them and connects to one.
class DiscoverBleGateways final : public QWidget {
  Q_OBJECT
public:
  DiscoverBleGateways(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                      std::shared_ptr<DiscoverBleGatewayCubit> cubit, DiscoverBleGatewaysHooks hooks,
                      QWidget* parent = nullptr);
  ~DiscoverBleGateways() override;

  DiscoverBleGatewayCubit& cubit() const { return *cubit_; }
  std::vector<GatewayCard*> cards() const;
  QWidget* notFoundCard() const { return notFound_; }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }
  ui_library::HalvexToast* toast() const { return toast_.get(); }
  // The back header's action (also a refused back request).
  void leave();

protected:
  void keyPressEvent(QKeyEvent*) override;

private:
  void onState(const DiscoverBleGatewayState& previous, const DiscoverBleGatewayState& next);
  void renderList();
  void showFirmwareUpdateWarning();
  void showWarningToast(const QString& title, const QString& text);
  void hideFirmwareUpdateWarning();
  void showLowBatteryLevelDialog();
  QCoro::Task<void> runFirmwareUpdate();
  ui_library::HalvexPopup& dialogs();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<DiscoverBleGatewayCubit> cubit_;
  DiscoverBleGatewaysHooks hooks_;
  QVBoxLayout* listHolder_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* notFound_ = nullptr;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Subscription subscription_;
};

}  // namespace halvex::ui
