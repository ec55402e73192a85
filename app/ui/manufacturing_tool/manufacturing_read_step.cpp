/*
 * Shows the progress and outcome of reading a device's configuration, rebuilding the dialog for
 * each state the cubit emits. Reading and success show the workflow list, a pause or error shows
 * its own page, and retry starts another read on the same cubit. A successful read with a model is
 * reported to the owner once, while Continue and close go through separate callbacks. Closing
 * passes on a context that depends on the state at that moment.
 */
#include "ui/manufacturing_tool/manufacturing_read_step.h"

#include <QPointer>

#include "shared/async/tasks.h"

namespace halvex::ui {

using Kind = ManufacturingToolReadConfigurationState::Kind;

ManufacturingToolReadConfigurationModal::ManufacturingToolReadConfigurationModal(
    ManufacturingRunnerLook look, std::shared_ptr<ManufacturingToolReadConfigurationCubit> cubit,
    std::shared_ptr<usb::UsbDeviceConnector> connector, FileSetup setup, WorkflowsWithStatus runnerWorkflows,
    Callbacks callbacks, QWidget* parent)
    : ManufacturingStepFrame(look.theme, parent), look_(std::move(look)), cubit_(std::move(cubit)),
      connector_(std::move(connector)), setup_(std::move(setup)), runnerWorkflows_(std::move(runnerWorkflows)),
      callbacks_(std::move(callbacks)) {
  // Draws the current state directly, so the dialog has a frame before the first emission arrives.
  render(cubit_->state());
  QPointer<ManufacturingToolReadConfigurationModal> self(this);
  subscription_ = cubit_->stream().listen([self](const ManufacturingToolReadConfigurationState& state) {
    if (self) self->render(state);
  });
}

ManufacturingToolReadConfigurationModal::~ManufacturingToolReadConfigurationModal() {
  subscription_.cancel();
  cubit_->close();
}

// Translates the current state into the context string, correlation id and metadata the owner
// gets. Only success and error pass a correlation id.
void ManufacturingToolReadConfigurationModal::closeWith(const ManufacturingToolReadConfigurationState& state) {
  if (!callbacks_.onClose) return;
  switch (state.kind) {
    case Kind::paused: callbacks_.onClose("READ_PAUSED", std::nullopt, state.metadata); break;
    case Kind::successful:
      // The model's device is the preferred source of metadata; the state's own copy serves when
      // there is no model.
      callbacks_.onClose("DETAIL_SCREEN", state.correlationId, state.model ? state.model->device->metadata() : state.metadata);
      break;
    case Kind::error: callbacks_.onClose("READ_ERROR", state.correlationId, state.metadata); break;
    case Kind::reading: callbacks_.onClose("READ_ERROR", std::nullopt, nullptr); break;
  }
}

void ManufacturingToolReadConfigurationModal::render(const ManufacturingToolReadConfigurationState& state) {
  const auto& t = look_.t();
  const auto& entries = setup_.productionFile.entries();
  auto cubit = cubit_;
  QPointer<ManufacturingToolReadConfigurationModal> self(this);
  auto retry = [cubit] { fireAndForget(cubit->onRead()); };
  // Reads the state when pressed, not when the frame was built, and does nothing once the dialog
  // is gone.
  auto close = [self] {
    if (self) self->closeWith(self->cubit_->state());
  };
  ModalOptions options;
  options.minWidth = 480;
  options.maxWidth = 480;
  int height = 620;
  QWidget* body = nullptr;
  const auto refusal = [&](std::string_view text, bool connectPrompt) {
    QString shown = qtext(text);
    if (connectPrompt) shown += "\n" + qtext(t.pleaseConnect()) + ":";
    return new ManufacturingDeviceCard(look_, entries, shown, ManufacturingDeviceCard::Badge::exclamationMark);
  };
  switch (state.kind) {
    case Kind::reading:
      body = new ManufacturingWorkflowsMasterView(look_, entries, state.workflows, true);
      // Each workflow row adds 50 to the base height of 620, so three workflows give 770. Pause
      // and error pages keep 620.
      height += 50 * static_cast<int>(state.workflows.size());
      break;
    case Kind::successful:
      body = new ManufacturingWorkflowsMasterView(look_, entries, state.workflows, false);
      height += 50 * static_cast<int>(state.workflows.size());
      // Only manual runs get buttons here; an automatic run shows the result without a footer.
      if (!setup_.proceedAutomatically && state.model) {
        ManufacturingStepFooter f;
        f.onCancel = close;
        // The button keeps its own copies of the model and callback, so it depends neither on the
        // state reference nor on this dialog.
        auto model = *state.model;
        auto onContinue = callbacks_.onContinue;
        f.onContinue = [onContinue, model] {
          if (onContinue) onContinue(model);
        };
        f.done = true;
        f.last = true;  // the read step's primary is always "Next"
        options.footerButtons = manufacturingStepButtons(look_, f);
      }
      break;
    case Kind::paused:
      body = manufacturingPausePage(look_, qtext(t.readingPaused()), qtext(t.howToRestartReading()), retry);
      break;
    case Kind::error: {
      // A state of kind error must carry an error, since it is dereferenced without a test.
      const auto& e = *state.error;
      // The four refusals show the expected device's card with an exclamation mark and offer no
      // retry. Any other error gets the general error page, which does.
      if (e.is<FirmwareTooLowException>()) body = refusal(t.firmwareVersionTooLow(), true);
      else if (e.is<DeviceUnsupportedException>()) body = refusal(t.deviceNotSupportedByManufacturingTool(), false);
      else if (e.is<AlreadyWrittenDeviceConnectedException>()) body = refusal(t.thisDeviceWasAlreadyWritten(), true);
      else if (e.is<IncorrectDeviceConnectedException>()) body = refusal(t.incorrectHalvexDeviceConnected(), true);
      else body = manufacturingErrorPage(look_, e, connector_, retry);
      options.footerButtons = {manufacturingCancelButton(look_, close)};
      break;
    }
  }
  page_ = body;
  // Errors replace the workflow title. Without runner workflows the title falls back to the angle
  // correction name.
  if (state.kind == Kind::error) options.title = qtext(t.error());
  else if (!runnerWorkflows_.empty()) options.title = qtext(manufacturing::getName(runnerWorkflows_.front().workflow, t));
  else options.title = qtext(manufacturing::getName(manufacturing::ManufacturingToolWorkflow::angleCorrection, t));
  options.onClose = close;
  options.closeDisabled = state.kind == Kind::reading;
  options.body = body;
  options.minHeight = height;
  options.maxHeight = height;
  showFrame(std::move(options));
  // Reporting comes after the frame is in place. The flag is set before the call and never
  // cleared, so neither a nested render nor a later successful read reports again.
  if (state.kind == Kind::successful && state.model && !reported_) {
    reported_ = true;
    if (callbacks_.onRead) callbacks_.onRead(*state.model, state.workflows);
  }
}

}  // namespace halvex::ui
