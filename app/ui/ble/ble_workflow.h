#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/nfc/connect_controls.h"
#include "ui/nfc/workflow_status_page.h"

// The status pages of a connection through a BLE converter: ready, transmitting, finished, paused
// and failed, over the converter's picture.
namespace halvex::ui {

struct BleWorkflowParams {
  bool inModal = false;
  bool isError = false;
  bool showErrorOptions = false;
  bool showContactSupport = false;
  bool isPaused = false;
  bool inWorkflow = false;
  bool isCancelling = false;
  std::string title;
  std::string text;
  StatusSymbol statusIcon = StatusSymbol::none;
  std::function<void()> onRetry;
  std::function<void()> onCancel;
  std::function<void()> onBack;
};

using BleAction = std::function<void()>;

BleWorkflowParams bleReadyToScanView(const l10n::AppLocalizations& texts, bool inModal, std::string title, BleAction onCancel,
                                     bool isCancelling);
BleWorkflowParams bleTransmittingView(bool inModal, std::string title, std::string text, BleAction onCancel, bool isCancelling);
BleWorkflowParams bleScanningFinishedView(bool inModal, std::string title, std::string text);
BleWorkflowParams bleScanningPaused(bool inModal, std::string title, std::string text, bool inWorkflow, BleAction onRetry,
                                    BleAction onBack);
BleWorkflowParams bleErrorView(const l10n::AppLocalizations& texts, const ConnectControls& controls, bool inModal,
                               const std::exception_ptr& exception, bool inWorkflow, BleAction onRetry, BleAction onBack);

WorkflowPageParams bleWorkflowPage(const BleWorkflowParams& params, const ui_library::Theme& theme,
                                   std::shared_ptr<const l10n::AppLocalizations> texts, ConnectControls controls);

// `BleWorkflow`: the page of the parameters.
WorkflowStatusPage* makeBleWorkflow(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                    const ConnectControls& controls, const BleWorkflowParams& params,
                                    std::shared_ptr<ScreenCubit> screen = nullptr);

// `BleErrorOptions`: "Retry the connection using:", Bluetooth (runs `onRetry` once ready) and the
// NFC button, and contact support when asked for.
QWidget* makeBleErrorOptions(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, const ConnectControls& controls,
                             bool showContactSupport, BleAction onRetry);

}  // namespace halvex::ui
