/*
 * Binds the NFC button to its cubit: a press goes to the cubit, and the widget acts when the
 * pending press comes back through the state stream. onState then runs the ready callback or shows
 * the NFC-off dialog, depending on availability. The press stays pending while that dialog is up,
 * so a later availability change passes through the same switch and can complete it.
 */
#include "ui/nfc/nfc_button_widget.h"

#include <QPointer>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "shared/async/tasks.h"
#include "ui/ble/ble_dialogs.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
Glyph nfcGlyph() { return HalvexIcons::iconDataFromValue("nfc").value_or(HalvexIcons::unavailable); }
}

HalvexDialog* makeNfcOffDialog(const Theme& theme, const l10n::AppLocalizations& texts, const std::string& appName,
                               std::function<void()> onSettings, std::function<void()> onCancel) {
  auto* dialog = makeMessageDialog(theme, new HalvexIcon(nfcGlyph(), 36), SemanticColors::light().warning.value,
                                   qtext(texts.connectDeviceSectionNfcDisabled()), qtext(texts.connectDeviceSectionEnableNfc(appName)),
                                   {qtext(texts.settings()), std::move(onSettings)}, DialogButton{qtext(texts.cancel()), std::move(onCancel)});
  dialog->setObjectName("nfcOffDialog");
  return dialog;
}

NfcButtonWidget::NfcButtonWidget(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts, bool isPrimary,
                                 bool isDisabled, std::function<void()> onReady, std::shared_ptr<NfcButtonCubit> cubit,
                                 QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), onReady_(std::move(onReady)),
      cubit_(cubit ? std::move(cubit) : NfcButtonCubit::fromServiceLocator()) {
  setObjectName("nfcButtonWidget");
  ButtonOptions options;
  options.text = qtext(texts_->nfc());
  options.icon = nfcGlyph();
  options.isDisabled = isDisabled;
  std::weak_ptr<NfcButtonCubit> weak = cubit_;
  // The handler holds the cubit weakly; a started connectWithNfc keeps its own shared pointer and
  // can finish after the widget is gone.
  options.onPressed = [weak] {
    if (auto c = weak.lock()) fireAndForget(c->connectWithNfc());
  };
  button_ = isPrimary ? static_cast<HalvexButton*>(new PrimaryButton(theme_, options)) : new SecondaryButton(theme_, options);
  button_->setObjectName("nfcButton");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  shownFor_ = cubit_->state().nfcAvailability;
  setVisible(shownFor_ != NfcAvailability::notSupported);
  subscription_ = cubit_->stream().listen([this](const NfcButtonState& state) { onState(state); });
}

// The subscription ends first, so no state reaches a half-destroyed widget. The cubit is closed
// even when the caller supplied it, so two buttons must not share one.
NfcButtonWidget::~NfcButtonWidget() {
  subscription_.cancel();
  if (popup_) popup_->remove();
  cubit_->close();
}

HalvexPopup& NfcButtonWidget::popup() {
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  return *popup_;
}

void NfcButtonWidget::onState(const NfcButtonState& state) {
  if (state.nfcAvailability != shownFor_) {
    shownFor_ = state.nfcAvailability;
    setVisible(shownFor_ != NfcAvailability::notSupported);
  }
  if (!state.connectWithNfc) return;
  // onReady_ may lead to this widget's destruction; the local copy keeps the cubit alive for the
  // cancel() after it.
  auto cubit = cubit_;
  switch (state.nfcAvailability) {
    case NfcAvailability::available:
      // With the dialog open and NFC then switched on, the state goes from disabled to available
      // with connectWithNfc still true, so the dialog is taken down here and the flow starts
      // without a second press.
      if (popup_) popup_->remove();
      if (onReady_) onReady_();
      cubit->cancel();
      break;
    case NfcAvailability::disabled: {
      std::weak_ptr<NfcButtonCubit> weak = cubit;
      QPointer<NfcButtonWidget> self(this);
      popup().remove();
      popup().show(makeNfcOffDialog(
          theme_, *texts_, appNameForTexts(), [weak] { if (auto c = weak.lock()) c->openNfcSettings(); },
          [weak, self] {
            // Clears the pending press; left set, the next availability change would run the
            // switch again.
            if (auto c = weak.lock()) c->cancel();
            if (self && self->popup_) self->popup_->remove();
          }));
      break;
    }
    case NfcAvailability::notSupported: break;
  }
}

}  // namespace halvex::ui
