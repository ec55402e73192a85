/*
 * Builds the bus configuration's message dialogs and shows them through one popup, which is
 * created on first use and then reused. `show` remembers the current dialog and `remove` forgets
 * it again. Most dialogs report through a callback or simply close, while the question about an
 * occupied address is a coroutine that suspends until it is answered. The destructor answers an
 * open question with no and takes the dialog down.
 */
#include "ui/bus_configuration/bus_configuration_dialogs.h"

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/primary_destructive_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "shared/async/completer.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
QWidget* paragraph(const Theme& theme, const std::string& text) {
  return new StyledText(qtext(text), theme.textTheme.bodyMedium, 0);
}
// Covers the two ordinary button styles; the destructive one is built directly in
// `askToDiscardChanges`.
HalvexButton* button(const Theme& theme, bool primary, std::string_view text, std::function<void()> onPressed) {
  ButtonOptions o;
  o.text = qtext(text);
  o.onPressed = std::move(onPressed);
  if (primary) return new PrimaryButton(theme, o);
  return new SecondaryButton(theme, o);
}
}  // namespace

// The context is copied, but the host is only pointed to. It must still exist when the first
// dialog opens, as the popup is created on it then.
BusConfigurationDialogs::BusConfigurationDialogs(QWidget* host, const ConnectScreenContext& context)
    : host_(host), context_(context) {}

// `pendingAnswer_` stays set after an answer, so the function inside is tested as well: an empty
// one means the question is already settled. Without the no given here, a caller still waiting
// would never resume.
BusConfigurationDialogs::~BusConfigurationDialogs() {
  if (pendingAnswer_ && *pendingAnswer_) (*pendingAnswer_)(false);
  remove();
}

HalvexPopup& BusConfigurationDialogs::popup() {
  if (!popup_) popup_ = HalvexPopup::of(host_, context_.theme);
  return *popup_;
}

void BusConfigurationDialogs::show(QWidget* dialog) {
  shown_ = dialog;
  popup().show(dialog);
}

// May be called at any time: with no popup yet or no dialog recorded it does nothing, so a second
// call is harmless.
void BusConfigurationDialogs::remove() {
  if (popup_ && shown_) popup_->remove();
  shown_ = nullptr;
}

QCoro::Task<bool> BusConfigurationDialogs::askToDeAddressOccupant(usb::AddressMode address) {
  Completer<bool> answer;
  auto once = std::make_shared<std::function<void(bool)>>();
  *once = [answer, once, this](bool yes) mutable {
    if (!*once) return;
    *once = nullptr;
    remove();
    answer.complete(yes);
  };
  // Kept so that the destructor can reach a question that is still open.
  pendingAnswer_ = once;
  const auto& t = context_.t();
  HalvexDialogOptions options;
  options.primaryButton = button(context_.theme, true, t.yes(), [once] { (*once)(true); });
  options.secondaryButton = button(context_.theme, false, t.no(), [once] { (*once)(false); });
  // Closing counts as no, so the occupant is only de-addressed after an explicit yes.
  options.onCloseButtonPressed = [once] { (*once)(false); };
  show(HalvexDialog::warning(context_.theme, qtext(t.qvAddressConflict()),
                             paragraph(context_.theme, t.qvAddressOccupied(usb::displayName(address))), options));
  // The caller stays suspended here for as long as the dialog is open.
  auto future = answer.future();
  const bool yes = co_await future;
  co_return yes;
}

void BusConfigurationDialogs::askToDiscardChanges(std::function<void()> onYes) {
  const auto& t = context_.t();
  HalvexDialogOptions options;
  ButtonOptions yes;
  yes.text = qtext(t.yes());
  // `onYes` runs while the dialog is still up and `remove` follows, so the callback must not
  // destroy this object. An empty callback just closes the dialog.
  yes.onPressed = [this, onYes] {
    if (onYes) onYes();
    remove();
  };
  options.primaryButton = new PrimaryDestructiveButton(context_.theme, yes);
  options.secondaryButton = button(context_.theme, false, t.no(), [this] { remove(); });
  // No and the close button only take the dialog down; the caller is not told.
  options.onCloseButtonPressed = [this] { remove(); };
  show(HalvexDialog::error(context_.theme, qtext(t.cancelWriteDialogTitle()),
                           paragraph(context_.theme, std::string(t.cancelWriteDialogContent())), options));
}

void BusConfigurationDialogs::showTooManyDevices() {
  const auto& t = context_.t();
  HalvexDialogOptions options;
  options.primaryButton = button(context_.theme, true, t.ok(), [this] { remove(); });
  show(HalvexDialog::error(context_.theme, qtext(t.qvAddressingFailed()),
                           paragraph(context_.theme, std::string(t.tooManyQv8DevicesOnBus())), options));
}

// The caller hears only of the automatic choice. "Manually" closes the dialog without a callback,
// and as above `onAutomatically` must leave this object alive.
void BusConfigurationDialogs::showAddressChangesNeeded(std::function<void()> onAutomatically) {
  const auto& t = context_.t();
  HalvexDialogOptions options;
  options.primaryButton = button(context_.theme, true, t.automatically(), [this, onAutomatically] {
    if (onAutomatically) onAutomatically();
    remove();
  });
  options.secondaryButton = button(context_.theme, false, t.manually(), [this] { remove(); });
  show(HalvexDialog::warning(context_.theme, qtext(t.tooHighQvBusNodeDetected()),
                             paragraph(context_.theme, std::string(t.swapManuallyOrAutomatically())), options));
}

// Does no check of its own: the caller decides that the screen is too small, and both numbers go
// into the text unchanged.
void BusConfigurationDialogs::showScreenSizeTooSmall(int width, int height) {
  const auto& t = context_.t();
  HalvexDialogOptions options;
  options.primaryButton = button(context_.theme, true, t.ok(), [this] { remove(); });
  show(HalvexDialog::warning(context_.theme, qtext(t.screenSizeTooSmallTitle()),
                             paragraph(context_.theme, t.screenSizeTooSmall(width, height)), options));
}

}  // namespace halvex::ui
