/*
 * Shows the state holder's Bluetooth states as a button, dialogs and a toast. A press goes to the
 * holder, and its states come back through the stream into `render`, which sets the visibility and
 * opens or removes the dialog. The dialog buttons call the holder directly, and its next state
 * decides what is shown then. Popup and toast are created at first use.
 */
#include "ui/ble/bluetooth_button_widget.h"

#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "shared/async/tasks.h"
#include "ui/ble/ble_dialogs.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

BluetoothButtonWidget::BluetoothButtonWidget(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                             bool isPrimary, std::function<void()> onReady,
                                             std::shared_ptr<BluetoothButtonCubit> cubit, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), onReady_(std::move(onReady)),
      cubit_(cubit ? std::move(cubit) : BluetoothButtonCubit::fromServiceLocator()) {
  ButtonOptions options;
  options.text = qtext(texts_->ble());
  options.icon = HalvexIcons::bluetooth;
  options.onPressed = [this] { cubit_->requestBluetoothUsage(); };
  // The cast gives both branches of the conditional one pointer type; the two button classes would
  // not convert to each other.
  button_ = isPrimary ? static_cast<HalvexButton*>(new PrimaryButton(theme_, options)) : new SecondaryButton(theme_, options);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  // Applies the current state to the visibility alone, so creating the button opens no dialog and
  // does not run `onReady`.
  showFor(cubit_->state());
  subscription_ = cubit_->stream().listen([this](const BluetoothButtonState& state) { render(state); });
}

BluetoothButtonWidget::~BluetoothButtonWidget() {
  // Cancelled first, so that no state reaches `render` while the widget is being destroyed. The
  // holder is closed even when the caller passed it in, so it should not be shared with another
  // button.
  subscription_.cancel();
  if (popup_) popup_->remove();
  cubit_->close();
}

HalvexPopup& BluetoothButtonWidget::popup() {
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  return *popup_;
}

void BluetoothButtonWidget::showDialog(QWidget* dialog) {
  // Takes down the previous dialog first, so a changed cause replaces it.
  popup().remove();
  popup().show(dialog);
}

void BluetoothButtonWidget::showFor(BluetoothButtonState state) {
  // Made before it is placed: showing it then would open it as a window of its own.
  if (state == BluetoothButtonState::unsupported)
    hide();
  else if (parentWidget() != nullptr)
    show();
}

void BluetoothButtonWidget::render(BluetoothButtonState state) {
  showFor(state);
  // The dialog callbacks hold this copy instead of `this`, so the holder stays alive as long as a
  // callback does.
  auto cubit = cubit_;
  const auto appName = appNameForTexts();
  auto dialog = [&](BluetoothDialogKind kind, std::function<void()> onSettings) {
    showDialog(makeBluetoothDialog(theme_, *texts_, appName, kind, std::move(onSettings), [cubit] { cubit->cancel(); }));
  };
  switch (state) {
    case BluetoothButtonState::loading:
    case BluetoothButtonState::close:
      // Tests the member rather than calling `popup()`, which would create a popup just to remove
      // it.
      if (popup_) popup_->remove();
      break;
    case BluetoothButtonState::requestBluetooth:
      dialog(BluetoothDialogKind::bluetoothPermissionMissing, [cubit] { fireAndForget(cubit->requestBluetoothPermission()); });
      break;
    case BluetoothButtonState::requestLocation:
      dialog(BluetoothDialogKind::locationPermissionMissing, [cubit] { fireAndForget(cubit->requestLocationPermission()); });
      break;
    case BluetoothButtonState::locationServicesDisabled:
      dialog(BluetoothDialogKind::locationServicesDisabled, [cubit] { cubit->openLocationSettings(); });
      break;
    case BluetoothButtonState::poweredOff:
      dialog(BluetoothDialogKind::bluetoothOff, [cubit] { cubit->openBluetoothSettings(); });
      break;
    case BluetoothButtonState::ready:
      // The dialog goes before the callback runs, since the callback may lead away from this page.
      if (popup_) popup_->remove();
      if (onReady_) onReady_();
      break;
    case BluetoothButtonState::unknown:
      // A first press can end here when no BLE status has arrived yet; the request stays open, and
      // the next status renders again.
      if (!toast_) toast_ = HalvexToast::of(this, theme_);
      toast_->showInfoToast(qtext(texts_->connectDeviceCheckingBluetoothStatus()));
      break;
    // An open dialog stays during a check; the state that follows replaces or removes it.
    case BluetoothButtonState::checking:
    case BluetoothButtonState::unsupported: break;
  }
}

}  // namespace halvex::ui
