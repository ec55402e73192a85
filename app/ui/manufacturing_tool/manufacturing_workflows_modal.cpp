/*
 * Runs the manufacturing workflow dialog: it listens to a shared cubit and shows one step widget
 * at a time for the cubit's current state. Each state delivery goes through render, which reports
 * a failed file save, closes the run when the file is done, or swaps the step when its key
 * changes. Steps talk back only through the callbacks that buildStep wires to the cubit, and the
 * cubit's next state then comes back to render. Both ways of ending a run meet in finish, which
 * lets the owner's callback run once, from the event loop.
 */
#include "ui/manufacturing_tool/manufacturing_workflows_modal.h"

#include <algorithm>

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "application/lifecycle/windows_rendering_lifecycle_manager.h"
#include "halvex_ui_library/overlays/toast.h"
#include "shared/async/tasks.h"
#include "ui/manufacturing_tool/angle_correction_step.h"
#include "ui/manufacturing_tool/manufacturing_connect_step.h"
#include "ui/manufacturing_tool/manufacturing_read_step.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"
#include "ui/manufacturing_tool/pre_commissioning_modal.h"
#include "ui/manufacturing_tool/print_label_step.h"
#include "ui/communication_errors/error_message_mapper.h"
#include "ui/manufacturing_tool/vav_calibration_step.h"

namespace halvex::ui {

using Kind = ManufacturingToolWorkflowsState::Kind;
using manufacturing::ManufacturingToolWorkflow;

namespace {
// What the device list says of a run closed on a failure: the failure as the step showed it, and
// what the device had taken by then.
std::string failureOfRun(const l10n::AppLocalizations& t, const DeviceCommunicationError& error,
                         const std::vector<std::string>& written,
                         const std::shared_ptr<usb::UsbDeviceConnector>& connector) {
  // Without a connector the address stays empty and the message is mapped without one.
  std::optional<std::string> address;
  if (connector) address = usb::displayName(connector->addressMode());
  std::string reason = ErrorMessageMapper::getUsbPageMessage(t, error.pointer(), address, {});
  // The mapped message may span several lines; here it becomes part of one sentence, so line
  // breaks turn into spaces.
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  if (written.empty()) return t.manufacturingRunStoppedNothingWritten(reason);
  std::string names;
  // The separator is chosen before the name is appended: for "A" and "B" the first pass gives "A",
  // the second adds ", B", so the text reads "A, B".
  for (const auto& name : written) names += (names.empty() ? "" : ", ") + name;
  return t.manufacturingRunStoppedAfterWriting(reason, names);
}
}  // namespace

// Gathers the services once, so the runner and its steps share the same instances. The order
// matters: discovery, step and runner are filled before the lines that copy from them.
ManufacturingRunnerServices ManufacturingRunnerServices::fromLocator(ioc::ServiceProvider& locator,
                                                                     ManufacturingRunnerLook look) {
  ManufacturingRunnerServices s;
  s.discovery = UsbDiscoveryServices::fromLocator();
  // A handler the caller already put into the look wins; otherwise the look shares the one from
  // discovery. The runner further down takes discovery's handler in both cases.
  if (!look.connectorHandler) look.connectorHandler = s.discovery.connectorHandler;
  s.look = std::move(look);
  s.step = ManufacturingStepServices::fromLocator(locator);
  s.runner.fileServices = optionalManufacturingService<files::FileServices>(locator);
  s.runner.logSearch = s.step.logSearch;
  s.runner.connectorHandler = s.discovery.connectorHandler;
  s.runner.lifecycle = optionalManufacturingService<WindowsRenderingLifecycleManager>(locator);
  s.moduleSettings = optionalManufacturingService<usb::CommunicationModuleSettingsHandler>(locator);
  s.executor = optionalManufacturingService<IJavaScriptExecutor>(locator);
  s.printing = optionalManufacturingService<manufacturing::PrintingServices>(locator);
  s.fileServices = s.runner.fileServices;
  s.characteristics = optionalManufacturingService<usb::CharacteristicRepository>(locator);
  return s;
}

// The cubit is built from s_, so s_ has to be initialised before it. The first state is rendered
// directly, and later ones arrive through the subscription, whose guarded pointer turns a late
// delivery into a no-op.
ManufacturingToolWorkflowsModal::ManufacturingToolWorkflowsModal(ManufacturingRunnerServices services, FileSetup setup,
                                                                 std::function<void(FileSetup)> onClose, QWidget* parent)
    : QWidget(parent), s_(std::move(services)), onClose_(std::move(onClose)),
      cubit_(std::make_shared<ManufacturingToolWorkflowsCubit>(s_.runner, std::move(setup))) {
  setObjectName("manufacturingToolWorkflowsModal");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  render(cubit_->state());
  QPointer<ManufacturingToolWorkflowsModal> self(this);
  subscription_ = cubit_->stream().listen([self](const ManufacturingToolWorkflowsState& state) {
    if (self) self->render(state);
  });
}

// Tears down in order: no more deliveries first, then the toast and the step, and the cubit last.
// Deleting the step here matters because the QWidget base destructor would otherwise delete it
// after this class's members are gone.
ManufacturingToolWorkflowsModal::~ManufacturingToolWorkflowsModal() {
  subscription_.cancel();
  if (toast_) toast_->remove();
  if (step_) delete step_;
  cubit_->close();
}

// Reduces a state to what decides which step is on screen. When the run moves from entry "a" to
// entry "b" with the same workflow and connector, only the id differs, and that is enough for a
// new step. A changed file setup with the same current entry gives an equal key and keeps the
// step.
ManufacturingToolWorkflowsModal::StepKey ManufacturingToolWorkflowsModal::keyOf(const ManufacturingToolWorkflowsState& s) {
  const auto* entry = manufacturing::currentEntry(s.fileSetup.productionFile.entries());
  // The read step stays when the list empties (nothing to run): only the process step follows
  // the current workflow.
  return StepKey{s.kind, s.kind == Kind::processWorkflows ? s.currentWorkflow() : std::nullopt, s.deviceConnector,
                 entry ? entry->id : std::string()};
}

// Ends the dialog once; later calls return at the guard. closed_ is set at once, so render ignores
// states that arrive between now and the owner's callback.
void ManufacturingToolWorkflowsModal::finish(FileSetup setup) {
  if (closed_) return;
  closed_ = true;
  // The owner removes this dialog in the callback: not from inside a state delivery.
  QPointer<ManufacturingToolWorkflowsModal> self(this);
  // The timer's function holds its own copy of the callback, so the callable does not depend on
  // the member while the owner removes the dialog. If the dialog is destroyed first, the timer
  // does not fire.
  auto onClose = onClose_;
  QTimer::singleShot(0, this, [self, onClose, setup] {
    if (self && onClose) onClose(setup);
  });
}

// Closing from a step goes through the cubit, whose returned setup is what the owner receives. The
// guard comes first so that a second close does not reach the cubit again.
void ManufacturingToolWorkflowsModal::closeRun(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                               std::string context) {
  if (closed_) return;
  finish(cubit_->onClose(std::move(correlationId), std::move(metadata), std::move(context)));
}

// Brings the dialog in line with a state. The failed save is reported before the other checks, so
// the operator sees it even when the step stays the same or the run ends with this very state.
void ManufacturingToolWorkflowsModal::render(const ManufacturingToolWorkflowsState& state) {
  if (closed_) return;
  if (state.productionFileWriteFailed) {
    const auto& t = s_.look.t();
    // The toast is created on the first failure and reused afterwards.
    if (!toast_) toast_ = ui_library::HalvexToast::of(this, s_.look.theme);
    ui_library::HalvexToast* toast = toast_.get();
    toast->showErrorToast(toastContent(qtext(t.error()), qtext(t.productionFileNotSaved()), [toast] { toast->remove(); }));
  }
  // A finished file closes the run only while a device is connected; in the connect step it does
  // not. Returning here avoids building a step that would vanish at once.
  if (state.isConnected() && state.productionFileDone) {
    finish(state.fileSetup);
    return;
  }
  const StepKey key = keyOf(state);
  // An equal key keeps the present widget together with its own cubit; rebuilding on each delivery
  // would throw away the step's progress.
  if (shownKey_ && *shownKey_ == key) return;
  // The key is stored before the step is built, so a delivery with the same key that arrives
  // during the build returns above instead of building a second step.
  shownKey_ = key;
  ManufacturingStepFrame* next = buildStep(state);
  if (step_) {
    layout()->removeWidget(step_);
    step_->hide();
    // The old step may be the one whose callback led to this render, so it is only hidden now and
    // deleted once control is back in the event loop.
    step_->deleteLater();
  }
  step_ = next;
  if (step_) {
    layout()->addWidget(step_);
    step_->show();
  }
}

// Creates the widget for a state, without a parent; render puts it into the layout, which makes
// the dialog its parent. The callbacks share ownership of the cubit but hold the dialog only
// through a guarded pointer, so they neither keep the dialog alive nor call into a deleted one.
ManufacturingStepFrame* ManufacturingToolWorkflowsModal::buildStep(const ManufacturingToolWorkflowsState& state) {
  QPointer<ManufacturingToolWorkflowsModal> self(this);
  auto cubit = cubit_;
  const auto& look = s_.look;
  if (state.kind == Kind::connect) {
    return new ManufacturingToolConnectDeviceModal(
        look, s_.discovery, state.fileSetup,
        [cubit](std::shared_ptr<usb::UsbDeviceConnector> connector) { cubit->onConnected(std::move(connector)); },
        [self, cubit] {
          // No device has been read at this point, so there is no correlation id or metadata to
          // close with; the current setup goes straight to finish.
          if (self) self->finish(cubit->state().fileSetup);
        });
  }
  if (state.kind == Kind::readConfiguration) {
    auto readCubit = std::make_shared<ManufacturingToolReadConfigurationCubit>(
        s_.step, state.workflowsWithStatus, state.fileSetup.productionFile, state.deviceConnector);
    ManufacturingToolReadConfigurationModal::Callbacks callbacks;
    // The cubit's state is fetched when the read completes, not when the step was built, so
    // changes made meanwhile are kept.
    callbacks.onRead = [cubit](DataForProfileUiModel model, WorkflowsWithStatus workflows) {
      cubit->onDeviceConfigurationRead(std::move(model), cubit->state(), std::move(workflows));
    };
    callbacks.onContinue = [cubit](DataForProfileUiModel model) { cubit->onContinue(cubit->state(), std::move(model)); };
    callbacks.onClose = [self](std::string context, std::optional<CorrelationId> id, DeviceMetadataPtr metadata) {
      if (self) self->closeRun(std::move(id), std::move(metadata), std::move(context));
    };
    auto* modal = new ManufacturingToolReadConfigurationModal(look, readCubit, state.deviceConnector, state.fileSetup,
                                                              state.workflowsWithStatus, std::move(callbacks));
    // Started once the modal holds the read cubit; the modal is returned without waiting for the
    // device's answer.
    fireAndForget(readCubit->onRead());
    return modal;
  }
  // A process step: the model of the state is the device as read (after pre-commissioning, as written).
  const DataForProfileUiModel model = *state.dataForProfileUiModel;
  // Holds a copy of the model, because the callback outlives the state passed to this method. The
  // model must have a device, since its metadata is read here.
  const auto onClose = [self, model](std::string context) {
    if (self) self->closeRun(model.configuration.correlationId(), model.device->metadata(), std::move(context));
  };
  // Continues with the model the cubit holds at the time of the call, which may be newer than the
  // one this step was built from. Without a model the call does nothing.
  const auto onContinue = [cubit] {
    const auto& now = cubit->state();
    if (now.dataForProfileUiModel) cubit->onContinue(now, *now.dataForProfileUiModel);
  };
  const auto onFileSetupChanged = [cubit](FileSetup setup) { cubit->onFileSetupChanged(std::move(setup)); };
  // For steps that do not hand back a model of their own: the cubit's present model, or the one
  // this step started with if the cubit has none.
  const auto stateModel = [cubit, model] {
    return cubit->state().dataForProfileUiModel.value_or(model);
  };
  // A process state must carry a current workflow as well as a model, since both are dereferenced
  // without a check.
  switch (*state.currentWorkflow()) {
    case ManufacturingToolWorkflow::preCommissioning: {
      PreCommissioningCubit::Services services{s_.step, s_.moduleSettings, s_.executor, s_.propertyChanged};
      auto step = std::make_shared<PreCommissioningCubit>(services, model, state.fileSetup, state.workflowsWithStatus,
                                                          state.deviceConnector);
      PreCommissioningModal::Callbacks callbacks;
      // The written configuration is merged into the step's model, with the step's own device,
      // before it is handed on. The workflows that follow therefore start from the values the
      // device now holds.
      callbacks.onDone = [cubit](DataForProfileUiModel stepModel, DeviceConfiguration written, WorkflowsWithStatus list) {
        auto handedOn = withDeviceAndConfiguration(stepModel, stepModel.device, std::move(written));
        fireAndForget(cubit->onWorkflowDone(std::move(handedOn), std::move(list)));
      };
      callbacks.onContinue = onContinue;
      // Closed on a failure: the device list says so, with what the device took before it.
      const l10n::AppLocalizations* texts = &look.t();
      // The failure is recorded before onClose, because onClose takes the final setup out of the
      // cubit and the device list is fed from it. Closing in a state other than error records
      // nothing.
      callbacks.onClose = [onClose, cubit, step, texts, connector = state.deviceConnector](std::string context) {
        const auto& now = step->state();
        if (now.kind == PreCommissioningState::Kind::error && now.error)
          cubit->onCurrentEntryFailed(failureOfRun(*texts, *now.error, step->writtenDataPoints(), connector));
        onClose(std::move(context));
      };
      return new PreCommissioningModal(look, step, state.deviceConnector, std::move(callbacks));
    }
    case ManufacturingToolWorkflow::vavCalibration: {
      VavCalibrationCubit::Services services{s_.step, s_.characteristics, s_.executor, s_.propertyChanged,
                                             s_.observationInterval, std::chrono::milliseconds(100)};
      auto step = std::make_shared<VavCalibrationCubit>(services, state.deviceConnector, model, state.fileSetup,
                                                        state.workflowsWithStatus);
      VavCalibrationModal::Callbacks callbacks;
      // The configuration the step passes is left aside; the cubit's own model is handed on.
      callbacks.onDone = [cubit, stateModel](DeviceConfiguration, WorkflowsWithStatus list) {
        fireAndForget(cubit->onWorkflowDone(stateModel(), std::move(list)));
      };
      callbacks.onContinue = onContinue;
      callbacks.onClose = onClose;
      return new VavCalibrationModal(look, step, state.deviceConnector, model.unitSettings, std::move(callbacks));
    }
    case ManufacturingToolWorkflow::angleCorrection: {
      auto step = std::make_shared<AngleCorrectionCubit>(s_.step, state.deviceConnector, model.device, model.configuration,
                                                         state.fileSetup, state.workflowsWithStatus);
      auto curves = s_.step.angleCorrection;
      auto files = s_.fileServices;
      AngleCorrectionModal::Callbacks callbacks;
      callbacks.onFileSetupChanged = onFileSetupChanged;
      callbacks.onDone = [cubit, stateModel](WorkflowsWithStatus list) {
        fireAndForget(cubit->onWorkflowDone(stateModel(), std::move(list)));
      };
      callbacks.onContinue = onContinue;
      callbacks.onClose = onClose;
      // The factory makes a new detail cubit on each call, for the given curve file or for none,
      // while the curve and file services are shared between them.
      return new AngleCorrectionModal(
          look, step,
          [curves, files](std::optional<AngleCorrectionCurveFile> file) {
            return std::make_shared<AngleCorrectionDetailViewCubit>(curves, files, std::move(file));
          },
          state.deviceConnector, std::move(callbacks));
    }
    case ManufacturingToolWorkflow::printLabel: {
      PrintLabelCubit::Services services{s_.step.communicationState, s_.executor, s_.printing, look.texts, s_.step.rounder};
      auto step = std::make_shared<PrintLabelCubit>(services, model, state.fileSetup, state.workflowsWithStatus);
      auto printing = s_.printing;
      auto files = s_.fileServices;
      PrintLabelModal::Callbacks callbacks;
      callbacks.onFileSetupChanged = onFileSetupChanged;
      // Unlike the other steps, this one can pass a context along with its finished workflow list.
      callbacks.onDone = [cubit, stateModel](WorkflowsWithStatus list, std::optional<std::string> context) {
        fireAndForget(cubit->onWorkflowDone(stateModel(), std::move(list), std::move(context)));
      };
      callbacks.onContinue = onContinue;
      callbacks.onClose = onClose;
      // Each call of the factory gets the setup of that moment and returns a separate detail
      // cubit, so the detail view does not share the step's cubit.
      return new PrintLabelModal(
          look, step,
          [printing, files](FileSetup setup) {
            return std::make_shared<PrintLabelDetailViewCubit>(printing, files, std::move(setup));
          },
          std::move(callbacks));
    }
  }
  // Reached only for a workflow value outside the cases above; render then leaves the dialog
  // without a step.
  return nullptr;
}

}  // namespace halvex::ui
