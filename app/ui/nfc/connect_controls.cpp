/*
 * Supplies the buttons and error sentences that the NFC and BLE status pages show. The standard
 * set wraps the program's own widgets in factories, so a widget is created when a page calls its
 * factory. Messages go through messageOf, which prefers the errorMessage function and otherwise
 * falls back to a few plain sentences.
 */
#include "ui/nfc/connect_controls.h"

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/exceptions/thrown.h"
#include "ui/ble/bluetooth_button_widget.h"
#include "ui/communication_errors/error_message_mapper.h"
#include "ui/nfc/nfc_button_widget.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

ConnectControls ConnectControls::standard(std::shared_ptr<const l10n::AppLocalizations> texts) {
  ConnectControls controls;
  // Each factory holds its own share of the texts, so it stays usable after the ConnectControls
  // value is gone.
  controls.bluetoothButton = [texts](const ui_library::Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    return new BluetoothButtonWidget(theme, texts, isPrimary, std::move(onReady));
  };
  controls.nfcButton = [texts](const ui_library::Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    return new NfcButtonWidget(theme, texts, isPrimary, false, std::move(onReady));
  };
  controls.contactSupportButton = [texts](const ui_library::Theme& theme) -> QWidget* {
    // The contact support data is fetched from the locator on each call, not when the set is put
    // together.
    return makeContactSupportButton(ConnectScreenContext{theme, texts, {}}, contactSupportFromLocator());
  };
  controls.errorMessage = [](const l10n::AppLocalizations& t, const std::exception_ptr& error, ConnectionType type) {
    return ErrorMessageMapper::getDeviceCommunicationErrorMessage(t, error, type);
  };
  return controls;
}

std::string ConnectControls::messageOf(const l10n::AppLocalizations& texts, const std::exception_ptr& error,
                                       ConnectionType type) const {
  if (errorMessage) return errorMessage(texts, error, type);
  // Without a mapper (the gallery's plain controls): the gateway row and the general sentence.
  if (isThrownOfType<BleGatewayDisconnectedException>(error)) return std::string(texts.connnectDeviceBleGatewayDisconnected());
  return std::string(type == ConnectionType::ble ? texts.connectDeviceBleConnectionError() : texts.connectDeviceCommunicationError());
}

}  // namespace halvex::ui
