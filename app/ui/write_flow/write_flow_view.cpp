/*
 * Shows a write flow on screen and picks the variant that fits the connection type. WriteFlow
 * builds either the NFC/BLE entry or a USB flow, which creates a WriteFlowScreen once a connector
 * is available. The screen owns the cubit, whose creation starts the write, and turns each state
 * into a phase with its callback and a page from the builder. For USB, that builder maps the state
 * to a page model and wires the buttons back to the cubit, closing the loop.
 */
#include "ui/write_flow/write_flow_view.h"

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/nfc/nfc_ble_flows.h"

namespace halvex::ui {

using Kind = UsbStatusPageModel::Kind;

// Fields left unset keep the model's defaults, so a page offers just the actions assigned in its
// branch: cancel while loading, retry and gateway switch when paused or failed, none of them on
// success.
UsbStatusPageModel usbWritePageModel(const WriteFlowState& state, const l10n::AppLocalizations& t,
                                     const DeviceErrorText& errorText, std::optional<std::string> addressLabel, bool inModal,
                                     UsbWritePageActions actions) {
  UsbStatusPageModel page;
  page.inModal = inModal;
  page.showConnectDeviceButton = true;
  if (const auto* ready = std::get_if<ReadyToWrite>(&state)) {
    page.kind = Kind::loading;
    page.title = qtext(t.writing());
    page.text = qtext(t.doNotMoveGateway());
    page.onCancel = actions.cancel;
    page.isCancelling = ready->isCancelling;
  } else if (const auto* writing = std::get_if<Writing>(&state)) {
    // Same title and text as the ready state, so going from connecting to writing does not change
    // the wording on the page.
    page.kind = Kind::loading;
    page.title = qtext(t.writing());
    page.text = qtext(t.doNotMoveGateway());
    page.onCancel = actions.cancel;
    page.isCancelling = writing->isCancelling;
  } else if (std::holds_alternative<WriteSuccess>(state)) {
    page.kind = Kind::connected;
    page.title = qtext(t.success());
    page.text = qtext(t.writingFinished());
  } else if (std::holds_alternative<WritePaused>(state)) {
    page.kind = Kind::paused;
    page.title = qtext(t.connectDeviceWritingPaused());
    page.text = qtext(t.connectDeviceWritingPausedParagraph());
    page.onRetry = actions.retry;
    page.onSwitchGateway = actions.switchGateway;
  } else if (const auto* failed = std::get_if<WriteError>(&state)) {
    page.kind = Kind::error;
    page.title = failed->exception.is<usb::ExternalQvBusMasterActiveException>() ? qtext(t.busCollision()) : qtext(t.error());
    page.text = errorText(failed->exception, addressLabel);
    page.onRetry = actions.retry;
    page.onSwitchGateway = actions.switchGateway;
    page.error = failed->exception;
    page.addressLabel = addressLabel;
    // Retrying needs a gateway, so it is disabled when that was lost or is unavailable; switching
    // to another gateway stays possible.
    page.retryDisabled =
        failed->exception.is<usb::ConnectionToUsbGatewayLostException>() || failed->exception.is<usb::UsbGatewayUnavailableException>();
  }
  return page;
}

WriteFlowScreen::WriteFlowScreen(FlowViewEnvironment environment, std::shared_ptr<DeviceConnector> connector,
                                 WriteFlowParameters parameters, WriteFlowCallbacks callbacks, PageBuilder builder, QWidget* parent)
    : FlowScreenFrame(std::move(environment), parent), callbacks_(std::move(callbacks)), builder_(std::move(builder)) {
  setObjectName("writeFlowScreen");
  // create already starts the write, so the state may change before the listener below is
  // attached. Showing the current state at the end of the constructor makes up for that.
  cubit_ = WriteFlowCubit::create(environment_.services(std::move(connector)), std::move(parameters));
  // The guarded pointer turns null when the widget is destroyed, so a late emission is dropped.
  QPointer<WriteFlowScreen> self(this);
  subscription_ = cubit_->stream().listen([self](const WriteFlowState& state) {
    if (self) self->showState(state);
  });
  showState(cubit_->state());
}

WriteFlowScreen::~WriteFlowScreen() {
  // Cancelling first keeps anything emitted during close from reaching a screen that is being torn
  // down.
  subscription_.cancel();
  cubit_->close();
}

void WriteFlowScreen::showState(const WriteFlowState& state) {
  if (const auto* success = std::get_if<WriteSuccess>(&state)) {
    // Copies device and configuration, because the callback may run after the success delay, when
    // the state reference is no longer valid.
    auto done = [callback = callbacks_.onWriteSuccess, device = success->device, configuration = success->configuration] {
      if (callback) callback(device, configuration);
    };
    enterPhase(FlowPhase::success, done, callbacks_.skipSuccessDelay ? std::chrono::milliseconds(0) : environment_.successDelay);
  } else if (std::holds_alternative<WriteError>(state)) {
    enterPhase(FlowPhase::error, callbacks_.onWriteError);
  } else if (std::holds_alternative<WritePaused>(state)) {
    enterPhase(FlowPhase::paused, callbacks_.onWritePaused);
  } else {
    // Ready and writing share one phase, so onWriting also covers the time spent connecting.
    enterPhase(FlowPhase::working, callbacks_.onWriting);
  }
  showPage(builder_(cubit_, state));
}

QWidget* makeUsbWriteFlow(const FlowViewEnvironment& given, std::shared_ptr<usb::UsbDeviceConnector> connector, bool inModal,
                          WriteFlowParameters parameters, WriteFlowCallbacks callbacks) {
  const FlowViewEnvironment environment = given.completed();
  // The builder stored in the screen holds the connector weakly and needs it only for the address
  // label, so it does not prolong the connector's life.
  std::weak_ptr<usb::UsbDeviceConnector> weakConnector = connector;
  // Copied out before callbacks is moved into the screen below.
  auto switched = callbacks.onSwitchGateway;
  auto builder = [environment, weakConnector, inModal, switched](const std::shared_ptr<WriteFlowCubit>& cubit,
                                                                 const WriteFlowState& state) -> QWidget* {
    // Page buttons hold the cubit weakly; pressing one after the flow has gone does nothing.
    std::weak_ptr<WriteFlowCubit> weak = cubit;
    UsbWritePageActions actions;
    actions.retry = [weak] { if (auto c = weak.lock()) fireAndForget(c->onWrite()); };
    actions.cancel = [weak] { if (auto c = weak.lock()) fireAndForget(c->onCancel()); };
    // Hides the connect button, starts the switch without waiting for it, and then informs the
    // caller.
    actions.switchGateway = [environment, switched] {
      environment.setConnectDeviceButtonVisible(false);
      fireAndForget(environment.usb->switchGateway());
      if (switched) switched();
    };
    return environment.statusPage(
        usbWritePageModel(state, *environment.texts, environment.errorText, addressLabelOf(weakConnector), inModal, actions));
  };
  return new WriteFlowScreen(environment, std::move(connector), std::move(parameters), std::move(callbacks), builder);
}

WriteFlow::WriteFlow(FlowViewEnvironment environment, bool inModal, WriteFlowParameters parameters, WriteFlowCallbacks callbacks,
                     QWidget* parent)
    : ConnectionKindView(
          environment,
          [environment = environment.completed(), inModal, parameters, callbacks](ConnectionType type) -> QWidget* {
            if (type != ConnectionType::usb) return makeNfcBleWriteEntry(environment, type, inModal, parameters, callbacks);
            UsbFlowOptions options{inModal, false, false, {}, {}};
            // Parameters and callbacks are copied per call rather than moved, so a new connector
            // can get a fresh screen, and with it a new write.
            options.connectedViewBuilder = [environment, parameters, callbacks, inModal](std::shared_ptr<usb::UsbDeviceConnector> c) {
              return makeUsbWriteFlow(environment, std::move(c), inModal, parameters, callbacks);
            };
            return new UsbFlow(environment.usb, environment.discovery, std::move(options));
          },
          parent) {
  setObjectName("writeFlow");
}

}  // namespace halvex::ui
