#pragma once
#include <QString>

#include <functional>
#include <optional>

#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

// The dialogs of the Bluetooth button and the BLE screens.
namespace halvex::ui {

struct DialogButton {
  QString text;
  std::function<void()> onPressed;
};

// A message dialog of the kind's colour with an icon, a title, a text and up to two buttons.
ui_library::HalvexDialog* makeMessageDialog(const ui_library::Theme& theme, QWidget* icon, QColor kindColor, const QString& title,
                                            const QString& text, DialogButton primary,
                                            std::optional<DialogButton> secondary = std::nullopt);

enum class BluetoothDialogKind { bluetoothOff, bluetoothPermissionMissing, locationPermissionMissing, locationServicesDisabled };

// The four Bluetooth and location dialogs: "Settings" runs `onSettings`, "Cancel" `onCancel`;
// neither removes the dialog by itself.
ui_library::HalvexDialog* makeBluetoothDialog(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                              const std::string& appName, BluetoothDialogKind kind,
                                              std::function<void()> onSettings, std::function<void()> onCancel);

// The program's name for the dialogs' texts (empty when the app information is not ready).
std::string appNameForTexts();

}  // namespace halvex::ui
