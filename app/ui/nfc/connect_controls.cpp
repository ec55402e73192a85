#include "ui/nfc/connect_controls.h"

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/exceptions/thrown.h"
#include "ui/ble/bluetooth_button_widget.h"

namespace halvex::ui {

ConnectControls ConnectControls::standard(std::shared_ptr<const l10n::AppLocalizations> texts) {
  ConnectControls controls;
  controls.bluetoothButton = [texts](const ui_library::Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
    return new BluetoothButtonWidget(theme, texts, isPrimary, std::move(onReady));
  };
  return controls;
}

std::string ConnectControls::messageOf(const l10n::AppLocalizations& texts, const std::exception_ptr& error,
                                       ConnectionType type) const {
  if (errorMessage) return errorMessage(texts, error, type);
  // Until the connect screens hand their mapper in: the gateway row and the general sentence.
  if (isThrownOfType<BleGatewayDisconnectedException>(error)) return std::string(texts.connnectDeviceBleGatewayDisconnected());
  return std::string(type == ConnectionType::ble ? texts.connectDeviceBleConnectionError() : texts.connectDeviceCommunicationError());
}

}  // namespace halvex::ui
