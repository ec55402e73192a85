/*
 * Builds the NFC and Bluetooth read and write screens by putting one link's pages into a common
 * transfer screen. The entry functions pick the link: NFC goes straight to its transfer screen,
 * while BLE starts with a BleFlow that connects to the converter and gets the transfer screen from
 * connectedViewBuilder. For either link, statusPageScreen turns the cubit's state into a
 * TransferStatus, pairs it with actions that call back into that cubit, and hands both to the page
 * function from nfcPages or blePages.
 */
#include "ui/nfc/nfc_ble_flows.h"

#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "ui/ble/ble_workflow.h"
#include "ui/nfc/nfc_workflow.h"

namespace halvex::ui {

namespace {

// Works on a copy of the environment's parts and fills in the standard controls where none are
// given. The page functions dereference parts.controls without a check, so parts must pass through
// here before they reach them.
NfcBleFlowParts partsOf(const FlowViewEnvironment& environment) {
  NfcBleFlowParts parts = environment.nfcBle ? *environment.nfcBle : NfcBleFlowParts{};
  if (!parts.controls) parts.controls = ConnectControls::standard(environment.texts);
  return parts;
}

std::shared_ptr<nfc::NfcDeviceConnector> nfcConnectorOf(const NfcBleFlowParts& parts) {
  // The service locator is asked only when the parts bring no connector of their own.
  return parts.nfcConnector ? parts.nfcConnector : ioc::serviceLocator()->get<nfc::NfcDeviceConnector>();
}

// Ties a page's buttons to the cubit. The transfer argument is the member to start, onRead or
// onWrite, which lets both directions share this code. The actions hold the cubit weakly, so a
// page does not keep it alive, and a press after it has gone does nothing. onBack is passed on as
// given and may be empty.
template <typename Cubit>
TransferActions actionsFor(const std::shared_ptr<Cubit>& cubit, bool inModal, bool inWorkflow, std::function<void()> onBack,
                           QCoro::Task<void> (Cubit::*transfer)()) {
  std::weak_ptr<Cubit> weak = cubit;
  TransferActions actions;
  actions.inModal = inModal;
  actions.inWorkflow = inWorkflow;
  actions.onTransfer = [weak, transfer] {
    if (auto c = weak.lock()) fireAndForget(((*c).*transfer)());
  };
  actions.onCancel = [weak] {
    if (auto c = weak.lock()) fireAndForget(c->onCancel());
  };
  actions.onBack = std::move(onBack);
  return actions;
}

BleTransferActions bleActions(TransferActions base, std::function<void()> gatewayRetry, std::function<void()> popRoute) {
  BleTransferActions actions;
  // Moves the common actions into the base part of the BLE actions, so a field added to
  // TransferActions is carried over without a change here.
  static_cast<TransferActions&>(actions) = std::move(base);
  actions.gatewayRetry = std::move(gatewayRetry);
  actions.popRoute = std::move(popRoute);
  return actions;
}

}  // namespace

// Merges two sources. The controls are overwritten even if the bleFlow factory set some, with
// those of the parts ahead of the argument. Screen and navigation are filled in only where the
// factory left them unset.
BleFlowParts bleFlowParts(const NfcBleFlowParts& parts, const ConnectControls& controls) {
  BleFlowParts ble = parts.bleFlow ? parts.bleFlow() : BleFlowParts{};
  ble.controls = parts.controls ? *parts.controls : controls;
  if (!ble.screen) ble.screen = parts.screen;
  if (!ble.navigation) ble.navigation = parts.navigation;
  return ble;
}

// Reduces a read state to what the pages need. The cancelling flag is carried for the ready and
// transferring phases alone, and the exception for the error phase alone. The last line takes
// whatever is left to be ReadError: a state type added to the variant without a branch here would
// make std::get throw std::bad_variant_access.
TransferStatus transferStatusOf(const ReadFlowState& state) {
  if (const auto* ready = std::get_if<ReadyToRead>(&state)) return {TransferPhase::ready, ready->isCancelling, nullptr};
  if (const auto* reading = std::get_if<Reading>(&state)) return {TransferPhase::transferring, reading->isCancelling, nullptr};
  if (std::holds_alternative<ReadSuccess>(state)) return {TransferPhase::success, false, nullptr};
  if (std::holds_alternative<ReadPaused>(state)) return {TransferPhase::paused, false, nullptr};
  return {TransferPhase::error, false, std::get<ReadError>(state).exception.pointer()};
}

// The write counterpart of the mapping above. statusPageScreen picks between the two by the type
// of the state, so both have to yield the same phases for the shared pages to work.
TransferStatus transferStatusOf(const WriteFlowState& state) {
  if (const auto* ready = std::get_if<ReadyToWrite>(&state)) return {TransferPhase::ready, ready->isCancelling, nullptr};
  if (const auto* writing = std::get_if<Writing>(&state)) return {TransferPhase::transferring, writing->isCancelling, nullptr};
  if (std::holds_alternative<WriteSuccess>(state)) return {TransferPhase::success, false, nullptr};
  if (std::holds_alternative<WritePaused>(state)) return {TransferPhase::paused, false, nullptr};
  return {TransferPhase::error, false, std::get<WriteError>(state).exception.pointer()};
}

namespace {

// The page of a transfer state on one link's frame, with the flow's actions.
using PageOf = std::function<QWidget*(const TransferStatus&, const TransferActions&)>;

PageOf nfcPages(const FlowViewEnvironment& environment, const NfcBleFlowParts& parts, bool write) {
  // Captures copies, because the screen calls this function for its states after the function that
  // built it has returned.
  return [environment, parts, write](const TransferStatus& status, const TransferActions& actions) -> QWidget* {
    const auto& t = *environment.texts;
    const auto view = write ? nfcWriteStatusView(t, *parts.controls, status, actions) : nfcReadStatusView(t, *parts.controls, status, actions);
    return makeNfcWorkflow(environment.theme, environment.texts, *parts.controls, view, parts.screen);
  };
}

PageOf blePages(const FlowViewEnvironment& environment, const NfcBleFlowParts& parts, bool write, std::function<void()> gatewayRetry) {
  return [environment, parts, write, gatewayRetry](const TransferStatus& status, const TransferActions& base) -> QWidget* {
    const auto& t = *environment.texts;
    // statusPageScreen makes only the actions common to both links, so the gateway retry and the
    // way home are added here, each time a page is built.
    const auto actions = bleActions(base, gatewayRetry, environment.popToHome);
    const auto view = write ? bleWriteStatusView(t, *parts.controls, status, actions) : bleReadStatusView(t, *parts.controls, status, actions);
    return makeBleWorkflow(environment.theme, environment.texts, *parts.controls, view, parts.screen);
  };
}

// The flow's common screen (read or write) showing the page of each of its states.
template <typename Screen, typename Cubit, typename Parameters, typename Callbacks>
QWidget* statusPageScreen(const FlowViewEnvironment& environment, std::shared_ptr<DeviceConnector> connector, bool inModal,
                          Parameters parameters, Callbacks callbacks, PageOf pages, QCoro::Task<void> (Cubit::*transfer)()) {
  // Read before the parameters are moved into the screen below. The builder copies
  // callbacks.onBack ahead of that move for the same reason.
  const bool inWorkflow = parameters.workflow.has_value();
  auto builder = [pages, inModal, inWorkflow, back = callbacks.onBack, transfer](const std::shared_ptr<Cubit>& cubit,
                                                                                 const auto& state) -> QWidget* {
    // The state parameter is generic, so this one lambda serves read and write states alike; the
    // overload of transferStatusOf follows from its type.
    return pages(transferStatusOf(state), actionsFor(cubit, inModal, inWorkflow, back, transfer));
  };
  return new Screen(environment, std::move(connector), std::move(parameters), std::move(callbacks), builder);
}

}  // namespace

QWidget* makeNfcReadFlow(const FlowViewEnvironment& given, std::shared_ptr<nfc::NfcDeviceConnector> connector, bool inModal,
                         ReadFlowParameters parameters, ReadFlowCallbacks callbacks) {
  const FlowViewEnvironment environment = given.completed();
  // Set explicitly for a read too, since the same connector may have served a write before and
  // would otherwise still be marked for one.
  connector->setWriteOperation(false);
  // The member pointer at the end also tells the template which cubit type to use, and it is what
  // the page's transfer button runs.
  return statusPageScreen<ReadFlowScreen>(environment, std::move(connector), inModal, std::move(parameters), std::move(callbacks),
                                          nfcPages(environment, partsOf(environment), false), &ReadFlowCubit::onRead);
}

QWidget* makeNfcWriteFlow(const FlowViewEnvironment& given, std::shared_ptr<nfc::NfcDeviceConnector> connector, bool inModal,
                          WriteFlowParameters parameters, WriteFlowCallbacks callbacks) {
  const FlowViewEnvironment environment = given.completed();
  // The reader's sheet then ends with the write's success text.
  connector->setWriteOperation(true);
  return statusPageScreen<WriteFlowScreen>(environment, std::move(connector), inModal, std::move(parameters), std::move(callbacks),
                                           nfcPages(environment, partsOf(environment), true), &WriteFlowCubit::onWrite);
}

// Expects a connector that BleFlow has already connected. gatewayRetry comes from that flow too
// and ends up in the page's actions, so a page can ask for the converter connection again.
QWidget* makeBleReadFlow(const FlowViewEnvironment& given, std::shared_ptr<DeviceConnector> connector,
                         std::function<void()> gatewayRetry, bool inModal, ReadFlowParameters parameters,
                         ReadFlowCallbacks callbacks) {
  const FlowViewEnvironment environment = given.completed();
  return statusPageScreen<ReadFlowScreen>(environment, std::move(connector), inModal, std::move(parameters), std::move(callbacks),
                                          blePages(environment, partsOf(environment), false, std::move(gatewayRetry)),
                                          &ReadFlowCubit::onRead);
}

QWidget* makeBleWriteFlow(const FlowViewEnvironment& given, std::shared_ptr<DeviceConnector> connector,
                          std::function<void()> gatewayRetry, bool inModal, WriteFlowParameters parameters,
                          WriteFlowCallbacks callbacks) {
  const FlowViewEnvironment environment = given.completed();
  return statusPageScreen<WriteFlowScreen>(environment, std::move(connector), inModal, std::move(parameters), std::move(callbacks),
                                           blePages(environment, partsOf(environment), true, std::move(gatewayRetry)),
                                           &WriteFlowCubit::onWrite);
}

namespace {

// The BLE flow around a read or write: `onTransferring` when it looks for a converter and when one
// is connected, `onError` when the converter connection fails.
QWidget* bleFlowAround(const FlowViewEnvironment& environment, const NfcBleFlowParts& parts, BleFlowParams flow,
                       std::function<void()> onTransferring, std::function<void()> onError) {
  // onTransferring is thus used twice on a successful connection, once for the search and once for
  // the connected converter, so it must bear being called repeatedly. It is handed over here as it
  // is, possibly empty.
  flow.onConnectingToGateway = onTransferring;
  flow.onConnectedToGateway = [onTransferring](std::shared_ptr<DeviceConnector>) {
    // The caller may have left the callback out, and calling an empty std::function throws
    // std::bad_function_call.
    if (onTransferring) onTransferring();
  };
  flow.onGatewayConnectionFailed = [onError](std::exception_ptr) {
    if (onError) onError();
  };
  return new BleFlow(environment.theme, environment.texts, std::move(flow), bleFlowParts(parts, *parts.controls));
}

// Outside a workflow back on a paused or failed transfer leaves for the home screen: scanning
// again would read a tag left on the reader (or go through the converter still held to it) at once.
template <typename Parameters, typename Callbacks>
void leaveForHomeOnBack(const FlowViewEnvironment& environment, const Parameters& parameters, Callbacks& callbacks) {
  // A caller's own onBack is kept. Within a workflow nothing is filled in, so an empty onBack
  // stays empty there.
  if (!parameters.workflow && !callbacks.onBack) callbacks.onBack = environment.popToHome;
}

}  // namespace

QWidget* makeNfcBleReadEntry(const FlowViewEnvironment& given, ConnectionType type, bool inModal, ReadFlowParameters parameters,
                             ReadFlowCallbacks callbacks) {
  const FlowViewEnvironment environment = given.completed();
  const NfcBleFlowParts parts = partsOf(environment);
  // Has to run before the callbacks are moved into the NFC flow or copied into the BLE builder, or
  // those would miss the way home.
  leaveForHomeOnBack(environment, parameters, callbacks);
  if (type == ConnectionType::nfc)
    return makeNfcReadFlow(environment, nfcConnectorOf(parts), inModal, std::move(parameters), std::move(callbacks));
  // For a link other than NFC and BLE there is no screen, and the caller gets a null pointer.
  if (type != ConnectionType::ble) return nullptr;
  BleFlowParams flow;
  flow.inModal = inModal;
  flow.inWorkflow = parameters.workflow.has_value();
  // Outside a workflow back leaves the read for the home screen.
  flow.onBack = flow.inWorkflow ? callbacks.onBack : environment.popToHome;
  // Parameters and callbacks are captured by value and copied into each view rather than moved, so
  // the builder can be called again, for instance for a new connection after a retry.
  flow.connectedViewBuilder = [environment, inModal, parameters, callbacks](std::shared_ptr<DeviceConnector> connector,
                                                                            std::function<void()> retry) {
    return makeBleReadFlow(environment, std::move(connector), std::move(retry), inModal, parameters, callbacks);
  };
  // The callbacks are still intact here because the builder took copies.
  return bleFlowAround(environment, parts, std::move(flow), callbacks.onReading, callbacks.onReadError);
}

QWidget* makeNfcBleWriteEntry(const FlowViewEnvironment& given, ConnectionType type, bool inModal, WriteFlowParameters parameters,
                              WriteFlowCallbacks callbacks) {
  const FlowViewEnvironment environment = given.completed();
  const NfcBleFlowParts parts = partsOf(environment);
  leaveForHomeOnBack(environment, parameters, callbacks);
  if (type == ConnectionType::nfc)
    return makeNfcWriteFlow(environment, nfcConnectorOf(parts), inModal, std::move(parameters), std::move(callbacks));
  // As for the read, a null pointer tells the caller that this link has no write screen.
  if (type != ConnectionType::ble) return nullptr;
  BleFlowParams flow;
  flow.inModal = inModal;
  flow.inWorkflow = parameters.workflow.has_value();
  flow.isWriteFlow = true;
  // Outside a workflow this is the caller's onBack, or popToHome if there was none, as
  // leaveForHomeOnBack has filled it in. The read entry differs: outside a workflow its BLE flow
  // takes popToHome even when the caller gave an onBack.
  flow.onBack = callbacks.onBack;
  flow.connectedViewBuilder = [environment, inModal, parameters, callbacks](std::shared_ptr<DeviceConnector> connector,
                                                                            std::function<void()> retry) {
    return makeBleWriteFlow(environment, std::move(connector), std::move(retry), inModal, parameters, callbacks);
  };
  // The write's own callbacks report the converter connection as well, so a failure to reach the
  // converter arrives at onWriteError before any transfer has begun.
  return bleFlowAround(environment, parts, std::move(flow), callbacks.onWriting, callbacks.onWriteError);
}

}  // namespace halvex::ui
