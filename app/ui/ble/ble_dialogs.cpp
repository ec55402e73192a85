/*
 * Builds the message dialogs for the Bluetooth screens and returns them without showing them. One
 * function assembles a dialog from an icon, a colour, texts and one or two buttons; the Bluetooth
 * variant chooses texts and icon by kind and then goes through that same function. The buttons
 * just run the callbacks they were given, so the caller shows the dialog and takes it away again.
 * The app name needed by some texts is read through the service locator.
 */
#include "ui/ble/ble_dialogs.h"

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "shared/ioc/service_provider.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

HalvexDialog* makeMessageDialog(const Theme& theme, QWidget* icon, QColor kindColor, const QString& title, const QString& text,
                                DialogButton primary, std::optional<DialogButton> secondary) {
  HalvexDialogOptions options;
  options.icon = icon;
  ButtonOptions first;
  first.text = primary.text;
  // A missing callback is replaced by an empty function, so the button holds something callable
  // even when the caller left it out. The secondary button gets the same treatment.
  first.onPressed = primary.onPressed ? primary.onPressed : [] {};
  options.primaryButton = new PrimaryButton(theme, first);
  if (secondary) {
    ButtonOptions second;
    second.text = secondary->text;
    second.onPressed = secondary->onPressed ? secondary->onPressed : [] {};
    options.secondaryButton = new SecondaryButton(theme, second);
  }
  auto* content = new StyledText(text, theme.dialogContentStyle, 8);
  return new HalvexDialog(theme, title, content, kindColor, std::move(options));
}

HalvexDialog* makeBluetoothDialog(const Theme& theme, const l10n::AppLocalizations& texts, const std::string& appName,
                                  BluetoothDialogKind kind, std::function<void()> onSettings, std::function<void()> onCancel) {
  QString title, text;
  // Stays true for the two Bluetooth kinds, which get the round status icon; the two location
  // kinds clear it and get the plain icon.
  bool statusIcon = true;
  switch (kind) {
    case BluetoothDialogKind::bluetoothOff:
      title = qtext(texts.connectDeviceSectionBluetoothDisabled());
      text = qtext(texts.connectDeviceSectionEnableBluetooth(appName));
      break;
    case BluetoothDialogKind::bluetoothPermissionMissing:
      title = qtext(texts.connectDeviceSectionBluetoothPermissionRequired());
      text = qtext(texts.connectDeviceSectionGrantBluetoothPermission());
      break;
    case BluetoothDialogKind::locationPermissionMissing:
      title = qtext(texts.connectDeviceSectionLocationPermissionRequired());
      text = qtext(texts.connectDeviceSectionGrantLocationPermission());
      statusIcon = false;
      break;
    case BluetoothDialogKind::locationServicesDisabled:
      title = qtext(texts.connectDeviceSectionLocationServicesDisabled());
      text = qtext(texts.connectDeviceSectionEnableLocationServices(appName));
      statusIcon = false;
      break;
  }
  // All four kinds use the warning colour for the dialog; the error colour appears in the status
  // icon alone. Both come from the light semantic set, whichever theme is passed in.
  const QColor warning = SemanticColors::light().warning.value;
  QWidget* icon = statusIcon ? static_cast<QWidget*>(new HalvexStatusIcon(HalvexIcons::bluetooth, theme.colorScheme.surface,
                                                                          SemanticColors::light().error.value))
                             : new HalvexIcon(HalvexIcons::bluetooth, 36);
  return makeMessageDialog(theme, icon, warning, title, text, {qtext(texts.settings()), std::move(onSettings)},
                           DialogButton{qtext(texts.cancel()), std::move(onCancel)});
}

// A std::exception from the lookup or from reading the name ends here, so a dialog can still be
// built, with an empty name in its text.
std::string appNameForTexts() {
  try {
    return ioc::serviceLocator()->get<settings::AppInfoRepository>()->getAppName();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace halvex::ui
