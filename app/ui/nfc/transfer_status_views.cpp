/*
 * Turns the phase of a read or write into the parameters of one status page, for NFC or BLE. Each
 * of the four functions is a switch over `status.phase` that picks the texts and decides which of
 * the caller's actions become cancel, retry and back; nothing is stored between calls. The reads
 * can put `onTransfer` in place of a missing back action, while the writes hand `onBack` on as it
 * is. The BLE pair also passes on the cancelling flag and changes the retry when the gateway
 * connection was lost.
 */
#include "ui/nfc/transfer_status_views.h"

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/exceptions/thrown.h"

namespace halvex::ui {

namespace {

// An empty std::function tests as false, so `second` stands in only when `first` holds no
// callable. With both empty the result is empty as well, so a caller cannot count on getting
// something to call.
std::function<void()> orElse(const std::function<void()>& first, const std::function<void()>& second) {
  return first ? first : second;
}

}  // namespace

// In a workflow an empty `onBack` stays empty; outside one it becomes `onTransfer`, so back then
// scans again.
NfcWorkflowParams nfcReadStatusView(const l10n::AppLocalizations& t, const ConnectControls& controls, const TransferStatus& status,
                                    const TransferActions& a) {
  // Outside a workflow, back on the paused and error pages scans again only when the embedder has
  // no way back of its own (the home tab's read leaves for the hub).
  const auto back = a.inWorkflow ? a.onBack : orElse(a.onBack, a.onTransfer);
  // There is no default label, so a compiler with switch warnings on can point here when a phase
  // is added.
  switch (status.phase) {
    case TransferPhase::ready: return nfcReadyToScan(t, a.inModal, std::string(t.connectDeviceReadyToScan()), a.onCancel);
    case TransferPhase::transferring:
      return nfcLoadingStatus(a.inModal, std::string(t.scanning()), std::string(t.doNotMoveSmartphoneOrTablet()), a.onCancel);
    case TransferPhase::success: return nfcConnectedStatus(a.inModal, std::string(t.success()), std::string(t.scanningFinished()));
    case TransferPhase::paused:
      return nfcScanningPaused(a.inModal, std::string(t.connectDeviceScanningPaused()),
                               std::string(t.connectDeviceScanningPausedParagraph()), a.inWorkflow, a.onTransfer, back);
    case TransferPhase::error: return nfcErrorStatus(t, controls, a.inModal, a.inWorkflow, a.onTransfer, back, status.exception);
  }
  // Reached only if the phase holds a value outside the enumerators.
  return {};
}

// Same phases as the read, but back is `onBack` unchanged: when that is empty, the paused and
// error pages get an empty back action and writing is not started again by it.
NfcWorkflowParams nfcWriteStatusView(const l10n::AppLocalizations& t, const ConnectControls& controls, const TransferStatus& status,
                                     const TransferActions& a) {
  switch (status.phase) {
    case TransferPhase::ready: return nfcReadyToScan(t, a.inModal, std::string(t.connectDeviceReadyToWrite()), a.onCancel);
    case TransferPhase::transferring:
      return nfcLoadingStatus(a.inModal, std::string(t.writing()), std::string(t.doNotMoveSmartphoneOrTablet()), a.onCancel);
    case TransferPhase::success: return nfcConnectedStatus(a.inModal, std::string(t.success()), std::string(t.writingFinished()));
    case TransferPhase::paused:
      return nfcScanningPaused(a.inModal, std::string(t.connectDeviceWritingPaused()),
                               std::string(t.connectDeviceWritingPausedParagraph()), a.inWorkflow, a.onTransfer, a.onBack);
    case TransferPhase::error: return nfcErrorStatus(t, controls, a.inModal, a.inWorkflow, a.onTransfer, a.onBack, status.exception);
  }
  return {};
}

BleWorkflowParams bleReadStatusView(const l10n::AppLocalizations& t, const ConnectControls& controls, const TransferStatus& status,
                                    const BleTransferActions& a) {
  switch (status.phase) {
    case TransferPhase::ready:
      // The BLE pages need the flag because a cancelled BLE flow stays ready or working until its
      // operation ends, whereas `DeviceFlowCubit::onCancel` pauses an NFC flow itself.
      return bleReadyToScanView(t, a.inModal, std::string(t.connectDeviceReadyToScan()), a.onCancel, status.isCancelling);
    case TransferPhase::transferring:
      return bleTransmittingView(a.inModal, std::string(t.scanning()), std::string(t.doNotMoveGateway()), a.onCancel,
                                 status.isCancelling);
    case TransferPhase::success:
      return bleScanningFinishedView(a.inModal, std::string(t.success()), std::string(t.scanningFinished()));
    case TransferPhase::paused:
      // The fallback to `onTransfer` applies inside a workflow too, unlike in `nfcReadStatusView`.
      return bleScanningPaused(a.inModal, std::string(t.connectDeviceScanningPaused()), std::string(t.connectDeviceBleStatusLabel()),
                               a.inWorkflow, a.onTransfer, orElse(a.onBack, a.onTransfer));
    case TransferPhase::error: {
      const bool gatewayLost = isThrownOfType<BleGatewayDisconnectedException>(status.exception);
      const auto retry = gatewayLost ? a.gatewayRetry : a.onTransfer;
      // A lost gateway has no fallback: back is `onBack` in a workflow and `popRoute` outside,
      // even if that one is empty. For other failures it is `onBack`, or `onTransfer` when there
      // is none.
      const auto back = gatewayLost ? (a.inWorkflow ? a.onBack : a.popRoute) : orElse(a.onBack, a.onTransfer);
      return bleErrorView(t, controls, a.inModal, status.exception, a.inWorkflow, retry, back);
    }
  }
  return {};
}

BleWorkflowParams bleWriteStatusView(const l10n::AppLocalizations& t, const ConnectControls& controls, const TransferStatus& status,
                                     const BleTransferActions& a) {
  switch (status.phase) {
    case TransferPhase::ready:
      return bleReadyToScanView(t, a.inModal, std::string(t.connectDeviceReadyToWrite()), a.onCancel, status.isCancelling);
    case TransferPhase::transferring:
      return bleTransmittingView(a.inModal, std::string(t.writing()), std::string(t.doNotMoveGateway()), a.onCancel,
                                 status.isCancelling);
    case TransferPhase::success:
      return bleScanningFinishedView(a.inModal, std::string(t.success()), std::string(t.writingFinished()));
    case TransferPhase::paused:
      return bleScanningPaused(a.inModal, std::string(t.connectDeviceWritingPaused()), std::string(t.connectDeviceBleStatusLabel()),
                               a.inWorkflow, a.onTransfer, a.onBack);
    case TransferPhase::error: {
      // Only the retry depends on the kind of failure here; back is `onBack` in both cases and
      // `popRoute` is not used.
      const auto retry = isThrownOfType<BleGatewayDisconnectedException>(status.exception) ? a.gatewayRetry : a.onTransfer;
      return bleErrorView(t, controls, a.inModal, status.exception, a.inWorkflow, retry, a.onBack);
    }
  }
  return {};
}

}  // namespace halvex::ui
