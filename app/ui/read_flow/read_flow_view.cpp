/*
 * Puts the read on screen. ReadFlow chooses the road by connection kind; for USB it runs the USB
 * flow until there is a connector, and makeUsbReadFlow then sets a ReadFlowScreen on it. The
 * screen owns the cubit and answers a state in two steps: it enters the matching phase, then shows
 * the page its builder makes. The USB builder maps the state to a page model and ties the buttons
 * to the cubit and the environment. Retry and cancel hold the cubit weakly, so a page left over
 * does not keep a read alive.
 */
#include "ui/read_flow/read_flow_view.h"

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/nfc/nfc_ble_flows.h"

namespace halvex::ui {

using Kind = UsbStatusPageModel::Kind;

// A plain mapping without side effects, so it can be checked without widgets. Callbacks that do
// not suit a state stay empty: a loading page gets just cancel, and the success page gets none
// because the screen moves on by itself.
UsbStatusPageModel usbReadPageModel(const ReadFlowState& state, const l10n::AppLocalizations& t,
                                    const DeviceErrorText& errorText, std::optional<std::string> addressLabel,
                                    bool inModal, bool inWorkflow, UsbReadPageActions actions) {
  UsbStatusPageModel page;
  page.inModal = inModal;
  if (const auto* ready = std::get_if<ReadyToRead>(&state)) {
    page.kind = Kind::loading;
    page.title = qtext(t.reading());
    page.text = qtext(t.doNotMoveGateway());
    page.onCancel = actions.cancel;
    page.isCancelling = ready->isCancelling;
  } else if (const auto* reading = std::get_if<Reading>(&state)) {
    page.kind = Kind::loading;
    page.title = qtext(t.reading());
    page.text = qtext(t.doNotMoveGateway());
    page.onCancel = actions.cancel;
    page.isCancelling = reading->isCancelling;
  } else if (std::holds_alternative<ReadSuccess>(state)) {
    page.kind = Kind::connected;
    page.title = qtext(t.success());
    page.text = qtext(t.scanningFinished());
  } else if (std::holds_alternative<ReadPaused>(state)) {
    page.kind = Kind::paused;
    page.title = qtext(t.connectDeviceScanningPaused());
    page.text = qtext(t.connectDeviceScanningPausedParagraph());
    page.onRetry = actions.retry;
    page.onSwitchGateway = actions.switchGateway;
    if (!inModal) page.onBack = actions.back;
  } else if (const auto* failed = std::get_if<ReadError>(&state)) {
    page.kind = Kind::error;
    page.title = failed->exception.is<usb::ExternalQvBusMasterActiveException>() ? qtext(t.busCollision()) : qtext(t.error());
    page.text = errorText(failed->exception, addressLabel);
    page.onRetry = actions.retry;
    page.onSwitchGateway = actions.switchGateway;
    if (!inWorkflow) page.onBack = actions.back;
    page.error = failed->exception;
    page.addressLabel = addressLabel;
    // Retry reads again through the same connector, which is no use once the gateway itself is
    // gone; switching the gateway stays on offer.
    page.retryDisabled =
        failed->exception.is<usb::ConnectionToUsbGatewayLostException>() || failed->exception.is<usb::UsbGatewayUnavailableException>();
  }
  return page;
}

ReadFlowScreen::ReadFlowScreen(FlowViewEnvironment environment, std::shared_ptr<DeviceConnector> connector,
                               ReadFlowParameters parameters, ReadFlowCallbacks callbacks, PageBuilder builder, QWidget* parent)
    : FlowScreenFrame(std::move(environment), parent),
      connector_(std::move(connector)),
      callbacks_(std::move(callbacks)),
      builder_(std::move(builder)) {
  setObjectName("readFlowScreen");
  // This already starts the read, before the listener below exists.
  cubit_ = ReadFlowCubit::create(environment_.services(connector_), std::move(parameters));
  QPointer<ReadFlowScreen> self(this);
  subscription_ = cubit_->stream().listen([self](const ReadFlowState& state) {
    if (self) self->showState(state);
  });
  // Shows the state reached so far, since emissions from before the subscription were not heard.
  showState(cubit_->state());
}

// The subscription ends first, so that closing cannot send a state to a screen being destroyed.
// Closing is needed besides releasing the pointer, because a running onRead holds the cubit
// itself.
ReadFlowScreen::~ReadFlowScreen() {
  subscription_.cancel();
  cubit_->close();
}

void ReadFlowScreen::showState(const ReadFlowState& state) {
  if (const auto* success = std::get_if<ReadSuccess>(&state)) {
    // Copies what the callback needs, as it runs after the delay, 3000 ms by default, when the
    // state passed in here may be gone.
    auto done = [connector = connector_, callback = callbacks_.onReadSuccess, device = success->device,
                 configuration = success->configuration] {
      if (callback) callback(connector, device, configuration);
    };
    enterPhase(FlowPhase::success, done, environment_.successDelay);
  } else if (std::holds_alternative<ReadError>(state)) {
    enterPhase(FlowPhase::error, callbacks_.onReadError);
  } else if (std::holds_alternative<ReadPaused>(state)) {
    enterPhase(FlowPhase::paused, callbacks_.onReadPaused);
  } else {
    enterPhase(FlowPhase::working, callbacks_.onReading);
  }
  // The callbacks for working, error and pause have already run inside enterPhase, so they must
  // not delete this screen directly: its members are still used here.
  showPage(builder_(cubit_, state));
}

QWidget* makeUsbReadFlow(const FlowViewEnvironment& given, std::shared_ptr<usb::UsbDeviceConnector> connector, bool inModal,
                         ReadFlowParameters parameters, ReadFlowCallbacks callbacks) {
  // Completed up front, because the closures below call the shell callbacks and the page builder
  // without checking them.
  const FlowViewEnvironment environment = given.completed();
  // This flag and the back callback are taken now, since the parameters and callbacks are moved
  // into the screen at the end.
  const bool inWorkflow = parameters.workflow.has_value();
  auto back = callbacks.onBack;
  // The screen holds the connector; the builder and its buttons just look at it, so they do not
  // prolong its life.
  std::weak_ptr<usb::UsbDeviceConnector> weakConnector = connector;
  auto builder = [environment, weakConnector, inModal, inWorkflow, back](const std::shared_ptr<ReadFlowCubit>& cubit,
                                                                          const ReadFlowState& state) -> QWidget* {
    std::weak_ptr<ReadFlowCubit> weak = cubit;
    UsbReadPageActions actions;
    // If the cubit is already gone, a late click does nothing.
    actions.retry = [weak] { if (auto c = weak.lock()) fireAndForget(c->onRead()); };
    actions.cancel = [weak] { if (auto c = weak.lock()) fireAndForget(c->onCancel()); };
    // Back starts again at bus device selection on the still open gateway.
    actions.back = back ? back : [environment, weakConnector] {
      if (auto c = weakConnector.lock()) c->setQvDevice(std::nullopt);
      environment.setConnectDeviceButtonVisible(false);
      environment.restartReadRoute();
    };
    actions.switchGateway = [environment] {
      environment.setConnectDeviceButtonVisible(false);
      fireAndForget(environment.usb->switchGateway());
    };
    return environment.statusPage(
        usbReadPageModel(state, *environment.texts, environment.errorText, addressLabelOf(weakConnector), inModal, inWorkflow, actions));
  };
  return new ReadFlowScreen(environment, std::move(connector), std::move(parameters), std::move(callbacks), builder);
}

ReadFlow::ReadFlow(FlowViewEnvironment environment, bool inModal, ReadFlowParameters parameters, ReadFlowCallbacks callbacks,
                   QWidget* parent)
    : ConnectionKindView(
          environment,
          [environment = environment.completed(), inModal, parameters, callbacks](ConnectionType type) -> QWidget* {
            // Kinds other than USB, simulation among them, go this way; a null from here ends as
            // an empty widget in the base class.
            if (type != ConnectionType::usb) return makeNfcBleReadEntry(environment, type, inModal, parameters, callbacks);
            // Naming a workflow turns off both options that follow inModal.
            const bool outsideWorkflow = !parameters.workflow.has_value();
            UsbFlowOptions options{inModal, outsideWorkflow, outsideWorkflow, {}, {}};
            // Copies its captures as well, so that it can serve more than one connector during the
            // life of the USB flow.
            options.connectedViewBuilder = [environment, parameters, callbacks, inModal](std::shared_ptr<usb::UsbDeviceConnector> c) {
              return makeUsbReadFlow(environment, std::move(c), inModal, parameters, callbacks);
            };
            return new UsbFlow(environment.usb, environment.discovery, std::move(options));
          },
          parent) {
  setObjectName("readFlow");
}

}  // namespace halvex::ui
