/*
 * Shows toasts, a feature warning, dialogs, a modal layout and a tooltip in the gallery. For
 * toasts and popups the first function builds a plain screen, and the second opens the overlay on
 * that finished screen. Those overlays are owned by two static lists, because they must stay up
 * after the function has returned, and releaseGalleryHandles() empties both before the next one is
 * opened. The modal layout is an ordinary widget and comes straight from its builder. The tooltip
 * opens its bubble in its second function, on a label found by name.
 */
#include <QLabel>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/overlays/toast.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/device_features/device_features_widget.h"
#include "halvex_ui_library/tooltip/halvex_tooltip.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

HalvexButton* button(const Theme& theme, const char* text, bool primary = true) {
  ButtonOptions o;
  // Read as Latin-1, so the labels passed in must stay within that character set.
  o.text = QString::fromLatin1(text);
  o.onPressed = [] {};
  if (primary) return new PrimaryButton(theme, o);
  return new SecondaryButton(theme, o);
}

// A screen-sized stand-in below overlays.
QWidget* screenBelow(const Theme& theme, QWidget* host) {
  auto* screen = new QWidget(host);
  screen->setMinimumHeight(520);
  auto* column = new QVBoxLayout(screen);
  column->addWidget(new StyledText(QStringLiteral("Devices on the bus line"), theme.textTheme.titleLarge, 1));
  column->addWidget(new StyledText(QStringLiteral("Actuator QV1, Valve QV2, Sensor QV3"), theme.textTheme.bodyLarge, 0));
  column->addStretch(1);
  return screen;
}

// Handles live as long as the gallery: the shot is taken while they show.
std::vector<std::unique_ptr<HalvexToast>>& toastHandles() {
  // Built on first use. A unique_ptr in the list is the only owner, so removing an entry destroys
  // the toast.
  static std::vector<std::unique_ptr<HalvexToast>> handles;
  return handles;
}
std::vector<std::unique_ptr<HalvexPopup>>& popupHandles() {
  static std::vector<std::unique_ptr<HalvexPopup>> handles;
  return handles;
}

}  // namespace

// Destroys the toasts and popups of earlier states; the lists themselves stay usable. Call it
// before a new handle is pushed, as the second functions here do, since afterwards it would take
// down the new overlay too. Without it the overlays would go only when the static lists are
// destroyed at program end.
void releaseGalleryHandles() {
  toastHandles().clear();
  popupHandles().clear();
}

void addOverlayEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"HalvexToast", {"info", "success", "warning", "error", "content only", "long texts"}, true,
                     [](const Theme& theme, const QString&, QWidget* host) { return screenBelow(theme, host); },
                     [](QWidget* component, const QString& state) {
                       // The second function is given no theme, so the toast is opened in the
                       // light one whatever theme the screen below was built with.
                       const Theme theme = Theme::light();
                       releaseGalleryHandles();
                       toastHandles().push_back(HalvexToast::of(component, theme));
                       // A plain pointer is enough while the list holds the toast; it dangles once
                       // releaseGalleryHandles() has run.
                       HalvexToast* toast = toastHandles().back().get();
                       ToastContent c;
                       c.onClosePressed = [] {};
                       // Returning the call ends the function early and compiles because the toast
                       // functions return nothing, like the function itself.
                       if (is(state, "info")) return toast->showInfoToast(QStringLiteral("Copied"));
                       if (is(state, "content only")) {
                         // A second, fresh content is used, since c already carries a close
                         // callback and this state is to show content alone.
                         ToastContent plain;
                         plain.content = QStringLiteral("The report was saved.");
                         return toast->showSuccessToast(plain, 3600);
                       }
                       c.title = QStringLiteral("Configuration written");
                       c.content = QStringLiteral("All values were written to the device.");
                       c.icon = HalvexIcons::iconDataFromValue("available");
                       if (is(state, "success")) return toast->showSuccessToast(c, 3600);
                       if (is(state, "warning")) {
                         c.title = QStringLiteral("Unsaved changes");
                         c.content = QStringLiteral("Leave without writing the changes to the device?");
                         c.icon = HalvexIcons::attention;
                         c.primaryButton = button(theme, "Leave");
                         c.secondaryButton = button(theme, "Stay", false);
                         return toast->showWarningToast(c, 3600);
                       }
                       // Reached by "error" and "long texts", which differ only in the content.
                       // Title, content and icon set above for success are overwritten, while the
                       // close callback stays.
                       c.title = QStringLiteral("Connection lost");
                       c.content = is(state, "long texts")
                                       ? QStringLiteral("The converter stopped answering while the configuration was being "
                                                        "written. Check the cable and the power of the bus line, then "
                                                        "connect again; nothing was changed on the device.")
                                       : QStringLiteral("The converter stopped answering.");
                       c.icon = HalvexIcons::iconDataFromValue("filledTriangleExclamationLight");
                       toast->showErrorToast(c, 3600);
                     }});
  // The features panel's warning when the window is too small for a calibration action's modal.
  entries.push_back({"FeatureWarning", {"screen size too small"}, true,
                     [](const Theme& theme, const QString&, QWidget* host) { return screenBelow(theme, host); },
                     [](QWidget* component, const QString&) {
                       releaseGalleryHandles();
                       popupHandles().push_back(HalvexPopup::of(component, Theme::light()));
                       // The texts are held by this local pointer until the dialog has been built
                       // from the message made with them.
                       const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
                       // The size 1296 by 688 is fixed, so the real window of the gallery has no
                       // influence on the message.
                       popupHandles().back()->show(ui::featureWarningDialog(
                           Theme::light(), ui::screenSizeTooSmallWarning(*texts, QSize(1296, 688)), {}));
                     }});
  entries.push_back({"HalvexDialog", {"warning", "error", "info", "long texts"}, true,
                     [](const Theme& theme, const QString&, QWidget* host) { return screenBelow(theme, host); },
                     [](QWidget* component, const QString& state) {
                       const Theme theme = Theme::light();
                       releaseGalleryHandles();
                       popupHandles().push_back(HalvexPopup::of(component, theme));
                       HalvexPopup* popup = popupHandles().back().get();
                       HalvexDialogOptions o;
                       o.onCloseButtonPressed = [] {};
                       // Made once before the branches, since exactly one of the dialogs below
                       // takes it.
                       auto* text = new StyledText(
                           is(state, "long texts")
                               ? QStringLiteral("Writing the configuration changes the device's behaviour on the bus line. "
                                                "Devices that depend on it may stop working until they are configured "
                                                "again. Do you want to write the configuration now?")
                               : QStringLiteral("Write the configuration to the device?"),
                           theme.dialogContentStyle, 0);
                       if (is(state, "info")) {
                         // The list icon stands in if the name "help" is not known.
                         o.icon = new HalvexIcon(HalvexIcons::iconDataFromValue("help").value_or(HalvexIcons::list), 36,
                                                 SemanticColors::light().info.value);
                         o.primaryButton = button(theme, "OK");
                         popup->show(HalvexDialog::info(theme, QStringLiteral("About the report"), text, o));
                         return;
                       }
                       o.primaryButton = button(theme, "Write");
                       o.secondaryButton = button(theme, "Cancel", false);
                       // "warning" and "long texts" both end as warning dialogs; "error" alone
                       // changes title, icon colour and dialog kind, and keeps the same two
                       // buttons.
                       const bool error = is(state, "error");
                       o.icon = new HalvexIcon(HalvexIcons::attention, 36,
                                               error ? SemanticColors::light().error.value : SemanticColors::light().warning.value);
                       popup->show(error ? HalvexDialog::error(theme, QStringLiteral("Writing failed"), text, o)
                                         : HalvexDialog::warning(theme, QStringLiteral("Write configuration"), text, o));
                     }});
  entries.push_back({"ModalLayout", {"rest", "no footer", "back only", "close disabled", "long texts"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       ModalLayoutOptions o;
                       o.title = is(state, "long texts") ? QStringLiteral("Settings of the RS-485 module of the converter on the upper floor")
                                                         : QStringLiteral("Device settings");
                       o.onClose = [] {};
                       o.closeDisabled = is(state, "close disabled");
                       // Back callback and buttons are switched separately: "no footer" gets
                       // neither, "back only" gets the callback alone, and the other three states
                       // get both.
                       if (!is(state, "no footer")) o.onBack = [] {};
                       if (is(state, "rest") || is(state, "long texts") || is(state, "close disabled"))
                         o.buttons = {button(theme, "Cancel", false), button(theme, "Save")};
                       o.body = new StyledText(QStringLiteral("The device keeps these settings when it is powered off."),
                                               theme.textTheme.bodyLarge, 0);
                       auto* modal = new ModalLayout(theme, o, host);
                       modal->setMinimumHeight(360);
                       return static_cast<QWidget*>(modal);
                     }});
  entries.push_back({"HalvexTooltip", {"rest", "shown", "fits"}, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       host->setMinimumSize(420, 200);
                       auto* holder = new QWidget(host);
                       holder->setMinimumSize(380, 160);
                       auto* text = new TextWithTooltipOnOverflow(
                           theme, is(state, "fits") ? QStringLiteral("21.5 °C") : QStringLiteral("1234567.891 m³/h of supply air"),
                           theme.textTheme.titleLarge, Qt::AlignCenter, holder);
                       // Placed by hand, as a layout could widen the label until its text fits. At
                       // 200 wide from x 90 it ends at 290 of the holder's 380, and y 110 leaves
                       // most of the 160 height above it.
                       text->setGeometry(90, 110, 200, 28);
                       // Must equal the name the second function searches for; with another name
                       // findChild() gives null and "shown" looks like "rest".
                       text->setObjectName("overflowText");
                       return holder;
                     },
                     [](QWidget* component, const QString& state) {
                       auto* text = component->findChild<TextWithTooltipOnOverflow*>(QStringLiteral("overflowText"));
                       // The bubble is opened directly, with no pointer hovering over the label. A
                       // label that has no tooltip is passed over.
                       if (is(state, "shown") && text && text->tooltip()) text->tooltip()->showBubble();
                     }});
}

}  // namespace halvex::gallery
