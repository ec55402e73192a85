#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/nfc/connect_controls.h"
#include "ui/nfc/workflow_status_page.h"

// The status pages of an NFC read, write or workflow: ready to scan, communicating, done, paused
// and failed. Each status view is a value of the page's parameters; the page holds no state and
// runs the embedding flow's actions.
namespace halvex::ui {

struct NfcWorkflowParams {
  bool inModal = false;
  bool showBackHeader = false;
  bool showErrorOptions = false;
  bool retryOptions = false;
  bool keepImage = false;
  bool inWorkflow = false;
  bool showNfcButton = false;
  bool scrollOnNarrow = false;
  std::string title;
  std::string message;  // HTML
  StatusSymbol statusIcon = StatusSymbol::none;
  std::function<void()> onRetry;
  std::function<void()> onCancel;
  std::function<void()> onBack;
};

using Action = std::function<void()>;

// The five status views.
NfcWorkflowParams nfcReadyToScan(const l10n::AppLocalizations& texts, bool inModal, std::string title, Action onCancel);
NfcWorkflowParams nfcLoadingStatus(bool inModal, std::string title, std::string message, Action onCancel);
NfcWorkflowParams nfcConnectedStatus(bool inModal, std::string title, std::string message);
NfcWorkflowParams nfcScanningPaused(bool inModal, std::string title, std::string message, bool inWorkflow, Action onRetry,
                                    Action onBack);
NfcWorkflowParams nfcErrorStatus(const l10n::AppLocalizations& texts, const ConnectControls& controls, bool inModal,
                                 bool inWorkflow, Action onRetry, Action onBack, const std::exception_ptr& error);

// The page frame for the parameters: header rule, picture, error options and cancel button.
WorkflowPageParams nfcWorkflowPage(const NfcWorkflowParams& params, const ui_library::Theme& theme,
                                   std::shared_ptr<const l10n::AppLocalizations> texts, ConnectControls controls);

// `NfcWorkflow`: the page of the parameters.
WorkflowStatusPage* makeNfcWorkflow(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                    const ConnectControls& controls, const NfcWorkflowParams& params,
                                    std::shared_ptr<ScreenCubit> screen = nullptr);

// `NfcErrorOptions`: "Retry/Restart the connection using:", the NFC and Bluetooth buttons and,
// with the retry wording, contact support.
QWidget* makeNfcErrorOptions(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, const ConnectControls& controls,
                             bool retryOptions, bool showNfcButton, Action onRetry);

// A thin line in the theme's divider colour.
QWidget* makeDivider(const ui_library::Theme& theme);

// The options row shared with the BLE pages: a paragraph, a row of buttons with 16 between them,
// and under it, when given, a divider and contact support.
QWidget* makeRetryOptions(const ui_library::Theme& theme, const QString& paragraph, const std::vector<QWidget*>& buttons,
                          QWidget* contactSupport);

}  // namespace halvex::ui
