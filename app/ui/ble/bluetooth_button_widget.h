#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/ble/bluetooth_button_cubit.h"

namespace halvex::ui_library {
class HalvexButton;
}

namespace halvex::ui {

// The "Bluetooth" button: hidden while Bluetooth is unsupported; a press asks the state holder to
// make Bluetooth usable and shows the dialog of what is missing; `onReady` runs at each
// transition into the ready state.
class BluetoothButtonWidget final : public QWidget {
  Q_OBJECT
public:
  BluetoothButtonWidget(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts, bool isPrimary,
                        std::function<void()> onReady, std::shared_ptr<BluetoothButtonCubit> cubit = nullptr,
                        QWidget* parent = nullptr);
  ~BluetoothButtonWidget() override;

  ui_library::HalvexButton* button() const { return button_; }
  BluetoothButtonCubit& cubit() const { return *cubit_; }
  bool isShowingDialog() const { return popup_ && popup_->isShown(); }

private:
  void render(BluetoothButtonState state);
  void showFor(BluetoothButtonState state);
  void showDialog(QWidget* dialog);
  ui_library::HalvexPopup& popup();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::function<void()> onReady_;
  std::shared_ptr<BluetoothButtonCubit> cubit_;
  ui_library::HalvexButton* button_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  Subscription subscription_;
};

}  // namespace halvex::ui
