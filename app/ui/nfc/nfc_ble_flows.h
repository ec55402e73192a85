#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"
#include "ui/ble/ble_flow.h"
#include "ui/nfc/connect_controls.h"
#include "ui/nfc/transfer_status_views.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/write_flow/write_flow_view.h"

// The NFC and BLE roads of the read and write flows: the flow's common screen with the NFC or BLE
// status view of each flow state.
namespace halvex::ui {

class ScreenCubit;
class NavigationCubit;

// What the NFC and BLE views are built with; whatever is left out comes from the service locator.
struct NfcBleFlowParts {
  std::shared_ptr<nfc::NfcDeviceConnector> nfcConnector;
  std::optional<ConnectControls> controls;
  std::shared_ptr<ScreenCubit> screen;
  std::shared_ptr<NavigationCubit> navigation;
  // The BLE flow's state holder and discovery (none: the locator's).
  std::function<BleFlowParts()> bleFlow;
};

// The BLE flow around a transfer: its parts from `parts`, the locator's otherwise; `controls`
// where `parts` carries none.
BleFlowParts bleFlowParts(const NfcBleFlowParts& parts, const ConnectControls& controls);

TransferStatus transferStatusOf(const ReadFlowState& state);
TransferStatus transferStatusOf(const WriteFlowState& state);

// `NfcReadFlow` / `NfcWriteFlow`: the connector's write flag set, then the flow's screen.
QWidget* makeNfcReadFlow(const FlowViewEnvironment& environment, std::shared_ptr<nfc::NfcDeviceConnector> connector, bool inModal,
                         ReadFlowParameters parameters, ReadFlowCallbacks callbacks);
QWidget* makeNfcWriteFlow(const FlowViewEnvironment& environment, std::shared_ptr<nfc::NfcDeviceConnector> connector,
                          bool inModal, WriteFlowParameters parameters, WriteFlowCallbacks callbacks);

// `BleReadFlow` / `BleWriteFlow`: the connected view of the BLE flow, for the gateway's connector;
// `gatewayRetry` looks for the converter again.
QWidget* makeBleReadFlow(const FlowViewEnvironment& environment, std::shared_ptr<DeviceConnector> connector,
                         std::function<void()> gatewayRetry, bool inModal, ReadFlowParameters parameters,
                         ReadFlowCallbacks callbacks);
QWidget* makeBleWriteFlow(const FlowViewEnvironment& environment, std::shared_ptr<DeviceConnector> connector,
                          std::function<void()> gatewayRetry, bool inModal, WriteFlowParameters parameters,
                          WriteFlowCallbacks callbacks);

// The entries the read and write flows show for the connection kinds nfc and ble (none for others).
QWidget* makeNfcBleReadEntry(const FlowViewEnvironment& environment, ConnectionType type, bool inModal,
                             ReadFlowParameters parameters, ReadFlowCallbacks callbacks);
QWidget* makeNfcBleWriteEntry(const FlowViewEnvironment& environment, ConnectionType type, bool inModal,
                              WriteFlowParameters parameters, WriteFlowCallbacks callbacks);

}  // namespace halvex::ui
