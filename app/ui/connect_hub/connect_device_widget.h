#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "application/device_connection/connection_holders.h"
#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"
#include "ui/connect_hub/connect_device_cubit.h"
#include "ui/nfc/connect_controls.h"
#include "ui/usb/connect_widgets.h"

class QVBoxLayout;

namespace halvex::ui {

class RouteStack;
class ScreenCubit;

struct ConnectDeviceDependencies {
  std::shared_ptr<ConnectDeviceCubit> cubit;
  std::shared_ptr<ConnectionTypeService> connectionType;
  RouteStack* homeNavigator = nullptr;     // opens "/read_device" and "/simulateDevice"
  std::shared_ptr<ScreenCubit> screen;     // may be none
  // The Bluetooth and NFC buttons (none: the program's, which hide where the platform lacks them).
  ConnectControls::ButtonFactory bluetoothButton, nfcButton;
  // Hands the NFC sheet's texts to the NFC link (none: the locator's NFC connector).
  std::function<void(nfc::NfcConnectorMessages)> setNfcMessages;
};

// The eight texts of the platform's NFC sheet, in the current language.
nfc::NfcConnectorMessages nfcSessionMessages(const l10n::AppLocalizations& texts);

// The part of the home screen where every connection starts: Bluetooth and NFC where the platform
// has them, USB, and the simulated device while demo mode is on. Choosing a kind records it and
// opens the read flow.
class ConnectDeviceWidget final : public QWidget {
  Q_OBJECT
public:
  ConnectDeviceWidget(const ConnectScreenContext& context, ConnectDeviceDependencies dependencies,
                      QWidget* parent = nullptr);
  ~ConnectDeviceWidget() override;
  QWidget* usbButton() const { return usbButton_; }
  QWidget* bluetoothButton() const { return bluetoothButton_; }
  QWidget* nfcButton() const { return nfcButton_; }
  QWidget* simulateArea() const { return simulateArea_; }

  void onUsbPressed();
  void onSimulatePressed();

private:
  ConnectScreenContext context_;
  ConnectDeviceDependencies d_;
  Subscription subscription_;
  QWidget* usbButton_ = nullptr;
  QWidget* bluetoothButton_ = nullptr;
  QWidget* nfcButton_ = nullptr;
  QWidget* simulateArea_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvex::ui
