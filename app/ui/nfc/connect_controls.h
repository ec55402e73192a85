#pragma once
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "l10n/app_localizations.h"
#include "domain/device/connection_type.h"
#include "halvex_ui_library/theme/theme.h"

// The controls of the connect hub that the NFC and BLE status pages reuse in their retry options,
// and the sentence for a device-link failure. The status pages take them as one value, so the
// gallery and tests can stand in for controls that the platform hides.
namespace halvex::ui {

struct ConnectControls {
  using ButtonFactory = std::function<QWidget*(const ui_library::Theme&, bool isPrimary, std::function<void()> onReady)>;
  // None: the control is not offered.
  ButtonFactory nfcButton;
  ButtonFactory bluetoothButton;
  std::function<QWidget*(const ui_library::Theme&)> contactSupportButton;
  std::function<std::string(const l10n::AppLocalizations&, const std::exception_ptr&, ConnectionType)> errorMessage;

  // The program's own controls (NFC and Bluetooth buttons, contact support, the communication
  // error texts), built from the service locator when a page shows them.
  static ConnectControls standard(std::shared_ptr<const l10n::AppLocalizations> texts);
  std::string messageOf(const l10n::AppLocalizations& texts, const std::exception_ptr& error, ConnectionType type) const;
};

}  // namespace halvex::ui
