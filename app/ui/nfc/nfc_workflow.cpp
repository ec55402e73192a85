/*
 * Builds the NFC status pages in two steps. A status function fills plain parameters for one
 * situation, then nfcWorkflowPage translates them into the general page parameters, adding the
 * picture, the cancel texts and, if asked for, a factory for the error options. makeNfcWorkflow
 * joins the second step with creating the widget. The error options are put together from
 * whichever buttons the connect controls supply, in a layout that takes ready-made widgets and
 * knows nothing of NFC.
 */
#include "ui/nfc/nfc_workflow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "shared/exceptions/thrown.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

QWidget* makeDivider(const Theme& theme) {
  auto* line = new QWidget;
  // The cast drops the fraction, so a thickness of 0.5 becomes 0 and is raised to 1, while 2.7
  // gives 2; the line never vanishes.
  line->setFixedHeight(std::max(1, static_cast<int>(theme.divider.thickness)));
  // A plain QWidget paints its palette's Window colour only with this set.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, theme.divider.color.isValid() ? theme.divider.color : QColor(0xE0, 0xE0, 0xE0));
  line->setPalette(palette);
  return line;
}

NfcWorkflowParams nfcReadyToScan(const l10n::AppLocalizations& texts, bool inModal, std::string title, Action onCancel) {
  NfcWorkflowParams p;
  p.inModal = inModal;
  p.showNfcButton = true;
  p.title = std::move(title);
  p.message = std::string(texts.connectDeviceNfcStatusLabeliOS());
  p.onCancel = std::move(onCancel);
  return p;
}

NfcWorkflowParams nfcLoadingStatus(bool inModal, std::string title, std::string message, Action onCancel) {
  NfcWorkflowParams p;
  p.inModal = inModal;
  p.showNfcButton = true;
  p.title = std::move(title);
  p.message = std::move(message);
  p.statusIcon = StatusSymbol::loading;
  p.onCancel = std::move(onCancel);
  return p;
}

// Carries no actions: a finished transfer has nothing left to cancel or retry.
NfcWorkflowParams nfcConnectedStatus(bool inModal, std::string title, std::string message) {
  NfcWorkflowParams p;
  p.inModal = inModal;
  p.showNfcButton = true;
  p.title = std::move(title);
  p.message = std::move(message);
  p.statusIcon = StatusSymbol::success;
  return p;
}

// A pause differs from an error in that retryOptions stays false, which selects the restart
// wording and leaves out contact support. It sets no back header itself; nfcWorkflowPage derives
// that from keepImage.
NfcWorkflowParams nfcScanningPaused(bool inModal, std::string title, std::string message, bool inWorkflow, Action onRetry,
                                    Action onBack) {
  NfcWorkflowParams p;
  p.inModal = inModal;
  p.inWorkflow = inWorkflow;
  p.showErrorOptions = true;
  p.keepImage = true;
  p.showNfcButton = true;
  p.title = std::move(title);
  p.message = std::move(message);
  p.onRetry = std::move(onRetry);
  p.onBack = std::move(onBack);
  return p;
}

NfcWorkflowParams nfcErrorStatus(const l10n::AppLocalizations& texts, const ConnectControls& controls, bool inModal,
                                 bool inWorkflow, Action onRetry, Action onBack, const std::exception_ptr& error) {
  NfcWorkflowParams p;
  p.inModal = inModal;
  p.inWorkflow = inWorkflow;
  p.showBackHeader = true;
  p.showErrorOptions = true;
  p.retryOptions = true;
  p.showNfcButton = true;
  // Scrolling on narrow screens is asked for only when no tag was found; other errors leave it
  // off.
  p.scrollOnNarrow = isThrownOfType<nfc::NfcNoTagFoundException>(error);
  p.title = std::string(texts.error());
  p.message = controls.messageOf(texts, error, ConnectionType::nfc);
  p.statusIcon = StatusSymbol::failure;
  p.onRetry = std::move(onRetry);
  p.onBack = std::move(onBack);
  return p;
}

// The buttons and contactSupport pass to the returned widget through its layout, so callers must
// not delete or reuse them. The result has no parent yet. A null contactSupport also drops the
// divider above it.
QWidget* makeRetryOptions(const Theme& theme, const QString& paragraph, const std::vector<QWidget*>& buttons,
                          QWidget* contactSupport) {
  auto* options = new QWidget;
  auto* column = new QVBoxLayout(options);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(40);
  column->addWidget(new StyledText(paragraph, theme.extension<ParagraphTheme>().textStyle, 3));
  column->addSpacing(24);
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  // Equal stretch shares the width: two buttons get half each, a single one fills the row.
  for (QWidget* button : buttons) row->addWidget(button, 1);
  column->addLayout(row);
  if (contactSupport) {
    column->addSpacing(16);
    column->addWidget(makeDivider(theme));
    column->addSpacing(16);
    column->addWidget(contactSupport);
  }
  return options;
}

// A button whose factory is absent from the controls is left out. onRetry goes to the NFC button
// alone; the Bluetooth button gets no action from here. For the error status, where both flags are
// true, the row holds NFC then Bluetooth, with contact support below.
QWidget* makeNfcErrorOptions(const Theme& theme, const l10n::AppLocalizations& texts, const ConnectControls& controls,
                             bool retryOptions, bool showNfcButton, Action onRetry) {
  std::vector<QWidget*> buttons;
  const bool nfcShown = showNfcButton && controls.nfcButton;
  if (nfcShown) buttons.push_back(controls.nfcButton(theme, true, onRetry));
  // The flag is the reverse of showNfcButton: false beside a requested NFC button, true when
  // Bluetooth stands alone.
  if (controls.bluetoothButton) buttons.push_back(controls.bluetoothButton(theme, !showNfcButton, nullptr));
  QWidget* support = retryOptions && controls.contactSupportButton ? controls.contactSupportButton(theme) : nullptr;
  const auto paragraph = retryOptions ? texts.connectDeviceNfcRetry() : texts.connectDeviceNfcRestart();
  return makeRetryOptions(theme, qtext(paragraph), buttons, support);
}

WorkflowPageParams nfcWorkflowPage(const NfcWorkflowParams& params, const Theme& theme,
                                   std::shared_ptr<const l10n::AppLocalizations> texts, ConnectControls controls) {
  WorkflowPageParams page;
  page.inModal = params.inModal;
  page.inWorkflow = params.inWorkflow;
  page.showBackHeader = params.showBackHeader || params.keepImage;
  page.keepImage = params.keepImage;
  page.scrollOnNarrow = params.scrollOnNarrow;
  page.title = qtext(params.title);
  page.message = qtext(params.message);
  page.image = libraryImageAsset("nfc.svg");
  page.status = params.statusIcon;
  page.showsErrorOptions = params.showErrorOptions;
  if (params.showErrorOptions) {
    // The factory may run after params and the caller's references are gone, so it captures copies
    // of the theme, controls and needed fields, and shares ownership of the texts. Each call
    // builds a fresh set of widgets.
    page.makeOptions = [theme, texts, controls, retry = params.retryOptions, nfc = params.showNfcButton,
                        onRetry = params.onRetry] {
      return makeNfcErrorOptions(theme, *texts, controls, retry, nfc, onRetry);
    };
  }
  page.onCancel = params.onCancel;
  page.cancelText = qtext(texts->cancel());
  page.cancellingText = qtext(texts->cancelling());
  page.onBack = params.onBack;
  return page;
}

// The returned page has no parent, so the caller has to place it in a layout or otherwise take
// ownership.
WorkflowStatusPage* makeNfcWorkflow(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                    const ConnectControls& controls, const NfcWorkflowParams& params,
                                    std::shared_ptr<ScreenCubit> screen) {
  auto page = nfcWorkflowPage(params, theme, std::move(texts), controls);
  page.screen = std::move(screen);
  return new WorkflowStatusPage(theme, std::move(page));
}

}  // namespace halvex::ui
