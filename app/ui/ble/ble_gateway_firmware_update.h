#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "domain/device/connection_type.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "l10n/app_localizations.h"
#include "ui/ble/ble_gateway_firmware_update_cubit.h"

class QVBoxLayout;

namespace halvex::ui_library {
class HalvexButton;
class HalvexModalFooter;
}  // namespace halvex::ui_library

namespace halvex::ui {

class ScreenCubit;

// The gateway picture with the Bluetooth logo and, 232 from its left edge, the progress mark.
class ConnectionStateIndicator final : public QWidget {
  Q_OBJECT
public:
  ConnectionStateIndicator(const ui_library::Theme& theme, ConnectionType connectionType, ProgressState progressState,
                           QWidget* parent = nullptr);
  ConnectionType connectionType() const { return connectionType_; }
  ProgressState progressState() const { return progress_; }
  QWidget* mark() const { return mark_; }

private:
  ConnectionType connectionType_;
  ProgressState progress_;
  QWidget* mark_;
};

// The page content of one step: stepper, the step's text, the progress picture and, on the update
// step, the warning panel.
QWidget* makeBleGatewayFirmwareUpdateView(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                          FirmwareUpdateStep step, FirmwareUpdateStatus status, ui_library::ScreenType screenType);

// The firmware update screen: three steps, a bottom bar with the step's button, the tab header's
// close action and the dialogs. `onLeave` pops the route with its result (none: backed out).
class BleGatewayFirmwareUpdate final : public QWidget {
  Q_OBJECT
public:
  BleGatewayFirmwareUpdate(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                           std::shared_ptr<BleGatewayFirmwareUpdateCubit> cubit,
                           std::function<void(std::optional<bool>)> onLeave, std::shared_ptr<ScreenCubit> screen = nullptr,
                           QWidget* parent = nullptr);
  ~BleGatewayFirmwareUpdate() override;

  BleGatewayFirmwareUpdateCubit& cubit() const { return *cubit_; }
  ui_library::HalvexModalFooter* footer() const { return footer_; }
  ui_library::HalvexButton* stepButton() const { return stepButton_; }
  QWidget* content() const { return content_; }
  bool isShowingDialog() const { return popup_ && popup_->isShown(); }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }
  ui_library::HalvexToast* toast() const { return toast_.get(); }
  // The header's close action of the current step, as the tab header runs it.
  void pressHeaderClose();
  // The system's back request (back key).
  void requestBack();

protected:
  void keyPressEvent(QKeyEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void onState(const BleGatewayFirmwareUpdateState& previous, const BleGatewayFirmwareUpdateState& next);
  void rebuild();
  void updateHeader(const QString& title, std::function<void()> close);
  void clearHeader();
  void navigateBack(std::optional<bool> result);
  void cancelUpdateFlow();
  void showBackNavigationWarning();
  void showGatewayDisconnectedError();
  // An error dialog of the update whose OK cancels it.
  void showUpdateError(const QString& title, const QString& text);
  ui_library::HalvexPopup& dialogs();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<BleGatewayFirmwareUpdateCubit> cubit_;
  std::function<void(std::optional<bool>)> onLeave_;
  std::shared_ptr<ScreenCubit> screen_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  ui_library::HalvexModalFooter* footer_ = nullptr;
  ui_library::HalvexButton* stepButton_ = nullptr;
  std::function<void()> headerClose_;
  QString headerTitle_;
  // The header form the step's title and close went to: set before the page has its window, it
  // follows the window's width once known.
  std::optional<bool> headerMobile_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  ui_library::ScreenType builtFor_ = ui_library::ScreenType::desktop;
  bool left_ = false;
  Subscription subscription_;
};

}  // namespace halvex::ui
