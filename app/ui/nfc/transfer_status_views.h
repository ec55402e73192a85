#pragma once
#include <exception>
#include <functional>

#include "l10n/app_localizations.h"
#include "ui/ble/ble_workflow.h"
#include "ui/nfc/nfc_workflow.h"

// The NFC and BLE status views of the read and write flows: each flow state maps to one view.
namespace halvex::ui {

// Where a read or write stands, as its status page needs it.
enum class TransferPhase { ready, transferring, success, paused, error };
struct TransferStatus {
  TransferPhase phase = TransferPhase::ready;
  bool isCancelling = false;
  std::exception_ptr exception;  // the failure of the error phase
};

// The flow's actions: `onTransfer` is its onRead or onWrite (also the retry), `onBack` may be none.
struct TransferActions {
  bool inModal = false;
  bool inWorkflow = false;
  std::function<void()> onTransfer;
  std::function<void()> onCancel;
  std::function<void()> onBack;
};

NfcWorkflowParams nfcReadStatusView(const l10n::AppLocalizations& texts, const ConnectControls& controls,
                                    const TransferStatus& status, const TransferActions& actions);
NfcWorkflowParams nfcWriteStatusView(const l10n::AppLocalizations& texts, const ConnectControls& controls,
                                     const TransferStatus& status, const TransferActions& actions);

// The BLE views also know the BLE flow's gateway retry and, for a read outside a workflow, how to
// leave the route after a lost converter.
struct BleTransferActions : TransferActions {
  std::function<void()> gatewayRetry;
  std::function<void()> popRoute;
};
BleWorkflowParams bleReadStatusView(const l10n::AppLocalizations& texts, const ConnectControls& controls,
                                    const TransferStatus& status, const BleTransferActions& actions);
BleWorkflowParams bleWriteStatusView(const l10n::AppLocalizations& texts, const ConnectControls& controls,
                                     const TransferStatus& status, const BleTransferActions& actions);

}  // namespace halvex::ui
