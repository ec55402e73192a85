/*
 * Describes the connection states as plain parameter sets and turns such a set into a status page.
 * The view functions fill in what their state needs and leave the other fields at their defaults;
 * `bleWorkflowPage` then maps the set to the general page parameters, and `makeBleWorkflow` adds
 * the screen and creates the widget. The error buttons are made later, through a factory stored in
 * the page parameters, so what they need is copied into it.
 */
#include "ui/ble/ble_workflow.h"

#include "ui/common/common_widgets.h"
#include "ui/helpers/layout_rules.h"
#include "ui/nfc/nfc_workflow.h"

namespace halvex::ui {

using namespace ui_library;

// The status icon stays at none here, which tells this page from the transmitting one with its
// loading icon.
BleWorkflowParams bleReadyToScanView(const l10n::AppLocalizations& texts, bool inModal, std::string title, BleAction onCancel,
                                     bool isCancelling) {
  BleWorkflowParams p;
  p.inModal = inModal;
  p.title = std::move(title);
  p.text = std::string(texts.connectDeviceBleStatusLabel());
  p.onCancel = std::move(onCancel);
  p.isCancelling = isCancelling;
  return p;
}

BleWorkflowParams bleTransmittingView(bool inModal, std::string title, std::string text, BleAction onCancel, bool isCancelling) {
  BleWorkflowParams p;
  p.inModal = inModal;
  p.title = std::move(title);
  p.text = std::move(text);
  p.statusIcon = StatusSymbol::loading;
  p.onCancel = std::move(onCancel);
  p.isCancelling = isCancelling;
  return p;
}

// Sets no callbacks, so the finished page has nothing to retry, cancel or go back to.
BleWorkflowParams bleScanningFinishedView(bool inModal, std::string title, std::string text) {
  BleWorkflowParams p;
  p.inModal = inModal;
  p.title = std::move(title);
  p.text = std::move(text);
  p.statusIcon = StatusSymbol::success;
  return p;
}

BleWorkflowParams bleScanningPaused(bool inModal, std::string title, std::string text, bool inWorkflow, BleAction onRetry,
                                    BleAction onBack) {
  BleWorkflowParams p;
  p.inModal = inModal;
  p.title = std::move(title);
  p.text = std::move(text);
  // A pause offers the retry options of an error but sets neither `isError` nor a failure icon,
  // and leaves contact support off.
  p.isPaused = true;
  p.showErrorOptions = true;
  p.inWorkflow = inWorkflow;
  p.onRetry = std::move(onRetry);
  p.onBack = std::move(onBack);
  return p;
}

BleWorkflowParams bleErrorView(const l10n::AppLocalizations& texts, const ConnectControls& controls, bool inModal,
                               const std::exception_ptr& exception, bool inWorkflow, BleAction onRetry, BleAction onBack) {
  BleWorkflowParams p;
  p.inModal = inModal;
  p.title = std::string(texts.error());
  // The text comes from the exception through the shared controls, with the connection type passed
  // along so that the message can suit BLE.
  p.text = controls.messageOf(texts, exception, ConnectionType::ble);
  p.statusIcon = StatusSymbol::failure;
  p.isError = true;
  p.showErrorOptions = true;
  p.showContactSupport = true;
  p.inWorkflow = inWorkflow;
  p.onRetry = std::move(onRetry);
  p.onBack = std::move(onBack);
  return p;
}

QWidget* makeBleErrorOptions(const Theme& theme, const l10n::AppLocalizations& texts, const ConnectControls& controls,
                             bool showContactSupport, BleAction onRetry) {
  std::vector<QWidget*> buttons;
  // A hidden button takes no room and no gap in the row, so the NFC gap follows its availability.
  if (controls.bluetoothButton) buttons.push_back(controls.bluetoothButton(theme, true, onRetry ? onRetry : [] {}));
  if (controls.nfcButton) buttons.push_back(controls.nfcButton(theme, false, nullptr));
  // Support needs both the request and a factory for the button; otherwise null goes on to the
  // options row.
  QWidget* support = showContactSupport && controls.contactSupportButton ? controls.contactSupportButton(theme) : nullptr;
  return makeRetryOptions(theme, qtext(texts.connectDeviceNfcRetry()), buttons, support);
}

WorkflowPageParams bleWorkflowPage(const BleWorkflowParams& params, const Theme& theme,
                                   std::shared_ptr<const l10n::AppLocalizations> texts, ConnectControls controls) {
  WorkflowPageParams page;
  page.inModal = params.inModal;
  page.inWorkflow = params.inWorkflow;
  // Both flags are tested because a paused page is not marked as an error, yet needs the back
  // header too.
  page.showBackHeader = params.isError || params.isPaused;
  page.centreOnlyWhenTall = true;
  page.title = qtext(params.title);
  page.message = qtext(params.text);
  page.image = libraryImageAsset(bleGatewayImageAsset(BleGatewaySituation::onNfcTag, BleGatewayKind::halvexLink));
  page.status = params.statusIcon;
  page.showsErrorOptions = params.showErrorOptions;
  if (params.showErrorOptions) {
    // Captures copies, not references: the factory is stored in the page and can run after
    // `params` and the arguments here are gone. Holding the shared pointer keeps the texts valid
    // for the dereference inside.
    page.makeOptions = [theme, texts, controls, support = params.showContactSupport, onRetry = params.onRetry] {
      return makeBleErrorOptions(theme, *texts, controls, support, onRetry);
    };
  }
  page.onCancel = params.onCancel;
  page.isCancelling = params.isCancelling;
  page.cancelText = qtext(texts->cancel());
  page.cancellingText = qtext(texts->cancelling());
  page.onBack = params.onBack;
  return page;
}

WorkflowStatusPage* makeBleWorkflow(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                    const ConnectControls& controls, const BleWorkflowParams& params,
                                    std::shared_ptr<ScreenCubit> screen) {
  // `texts` may be moved here because it is not used again; the page parameters hold what they
  // need from it.
  auto page = bleWorkflowPage(params, theme, std::move(texts), controls);
  page.screen = std::move(screen);
  return new WorkflowStatusPage(theme, std::move(page));
}

}  // namespace halvex::ui
