/*
 * Turns the states of the RS-485 cubit into screens of the workflow frame and passes what the user
 * and the device flows do back to it. The cubit's stream drives render, which picks the reading,
 * editing, writing or completed screen from the state's type. The read and write flow widgets live
 * in members, so new states of the same phase reuse them, and are let go when the phase ends.
 * Leaving goes through back or close, which ask the state whether it may be left and confirm first
 * when edits or a write are at stake.
 */
#include "ui/workflows/rs485/rs485_widget.h"

#include <QApplication>
#include <QVBoxLayout>

#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/frame/workflow_section_list.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui::workflows {

namespace {

constexpr int kColumnWidth = 450;

// The sections in a column at most 450 wide, centred.
QWidget* centredColumn(QWidget* content) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 24, 0, 32);
  content->setMaximumWidth(kColumnWidth);
  row->addStretch();
  row->addWidget(content, 1);
  row->addStretch();
  return holder;
}

}  // namespace

// `access` is copied into access_ and then moved into the cubit. This relies on access_ being
// declared before cubit_, for members are initialised in the order of their declaration.
Rs485Widget::Rs485Widget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                         std::shared_ptr<DeviceViewAccess> access, std::shared_ptr<DeviceConnector> connector,
                         Rs485Cubit::Dependencies dependencies, std::optional<QString> title,
                         std::function<void()> onClosed, QWidget* parent)
    : FramedWorkflowWidget(theme, texts, std::move(title), std::move(onClosed), parent), access_(access),
      connector_(std::move(connector)), cubit_(std::make_unique<Rs485Cubit>(std::move(access), std::move(dependencies))) {
  setObjectName("rs485Workflow");
  // Subscribed before the first render, because building the read flow there can already make the
  // cubit emit.
  subscriptions_.add(cubit_->stream().listen([this](const Rs485State& state) { render(state); }));
  render(cubit_->state());
}

// The subscription goes first, so that nothing the cubit does while closing can call render on a
// widget that is being destroyed.
Rs485Widget::~Rs485Widget() {
  subscriptions_.cancelAll();
  cubit_->close();
}

// Leaving the edits or the read ends the workflow through finish, while leaving a write only takes
// the cubit back to the edits and keeps the widget open. The availability check is repeated here
// because the read flow calls this too, not just the frame's back button.
void Rs485Widget::back() {
  const auto& state = cubit_->state();
  if (!state.isBackAvailable()) return;
  if (const auto* editing = state.as<Rs485EditingState>(); editing && editing->hasUnsavedChanges()) {
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, [this] {
      cubit_->onBack();
      finish();
    });
    return;
  }
  if (state.as<Rs485WritingState>()) {
    // Back from a paused or failed write returns to the edits, which are kept.
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, [this] { cubit_->onBack(); });
    return;
  }
  cubit_->onBack();
  finish();
}

// Unlike back, this ends the workflow from a write as well, after the same question. Unsaved edits
// are asked about too; the other closable states are left at once.
void Rs485Widget::close() {
  const auto& state = cubit_->state();
  if (!state.isClosable()) return;
  auto leave = [this] {
    cubit_->onClose();
    finish();
  };
  const auto* editing = state.as<Rs485EditingState>();
  if ((editing && editing->hasUnsavedChanges()) || state.as<Rs485WritingState>())
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, leave);
  else
    leave();
}

namespace {
// Wraps an answer that is known at once in the task the read flow awaits: a refusal becomes the
// error, no refusal becomes success(true). The refusal is taken by value so that it lives in the
// coroutine's own frame.
QCoro::Task<Result<bool, DeviceCommunicationError>> allowedUnless(std::optional<DeviceCommunicationError> refusal) {
  if (refusal) co_return Result<bool, DeviceCommunicationError>::error(std::move(*refusal));
  co_return Result<bool, DeviceCommunicationError>::success(true);
}
}  // namespace

// Builds the flow on the first call of a reading phase and then returns the same widget, so a
// paused or failed state does not start a second read. readFlow_ is a QPointer and turns null when
// the widget is deleted, which makes the next call build a new one.
QWidget* Rs485Widget::readBody() {
  if (!readFlow_) {
    auto* cubit = cubit_.get();
    ReadFlowParameters parameters;
    parameters.correlationId = access_->deviceConfiguration().correlationId();
    parameters.workflow = kRs485WorkflowId;
    parameters.customRead = [cubit](std::shared_ptr<DeviceConnector> connector, HalvexDevicePtr device) {
      return cubit->read(std::move(connector), std::move(device));
    };
    parameters.isReadAllowed = [cubit](std::shared_ptr<DeviceServices>, HalvexDevicePtr device) {
      return allowedUnless(cubit->isReadAllowed(device));
    };
    ReadFlowCallbacks callbacks;
    // Goes through the widget and not straight to the cubit, so the availability check and finish
    // apply here as well.
    callbacks.onBack = [this] { back(); };
    callbacks.onReading = [cubit] { cubit->onReading(); };
    callbacks.onReadPaused = [cubit] { cubit->onReadPaused(); };
    callbacks.onReadError = [cubit] { cubit->onReadError(); };
    callbacks.onReadSuccess = [cubit](std::shared_ptr<DeviceConnector>, HalvexDevicePtr, DeviceConfiguration read) {
      // A read may end after the cubit was closed; its result is dropped then.
      if (!cubit->isClosed()) cubit->onReadSuccess(read);
    };
    readFlow_ = readFlowFactory()(theme_, texts_, frame()->isDialog(), std::move(parameters), std::move(callbacks));
    readFlow_->setObjectName("rs485ReadFlow");
    readFlow_->setMinimumHeight(200);
  }
  return readFlow_;
}

void Rs485Widget::render(const Rs485State& state) {
  // A flow that reports while it is being built: the newest state is rendered afterwards.
  if (rendering_) return;
  rendering_ = true;
  WorkflowScreen screen;
  screen.closeEnabled = state.isClosable();
  if (state.isBackAvailable()) screen.onBack = [this] { back(); };
  // Setting a QPointer to null forgets the widget without deleting it. After a failed write, back
  // to the edits and a second write, a new flow is therefore built from the new changes.
  if (!state.as<Rs485WritingState>()) writeFlow_ = nullptr;
  if (!state.as<Rs485ReadingState>()) readFlow_ = nullptr;
  if (state.as<Rs485ReadingState>()) {
    screen.body = readBody();
    screen.bodyFillsHeight = true;
  } else if (const auto* editing = state.as<Rs485EditingState>()) {
    SectionListRequest request;
    request.sections = editing->sections;
    // The values the edit started from, flattened out of their sections into one list for
    // comparison with the current ones.
    for (const auto& section : editing->initialSections)
      for (const auto& model : section.parameters) request.referenceParameters.push_back(model);
    request.unitSettings = access_->uiModelInputs().unitSettings;
    // Both arguments are captured by copy because the call runs later. With `this` as its context,
    // Qt drops the queued call if the widget is destroyed first.
    request.onValueChanged = [this](const DisplayParameter& parameter, const ParameterValue& value) {
      // Queued: the editor that reports the change is rebuilt by it.
      QMetaObject::invokeMethod(
          this, [this, parameter, value] { cubit_->onPropertyChanged(parameter, value); }, Qt::QueuedConnection);
    };
    screen.body = centredColumn(sectionListFactory()(theme_, texts_, std::move(request)));
    const bool changed = editing->hasUnsavedChanges();
    screen.buttons.push_back({qtext(texts_.revert()),
                              [this] {
                                showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, [this] { cubit_->onRevert(); });
                              },
                              changed, false, "revert"});
    screen.buttons.push_back({qtext(texts_.writeToDevice()),
                              [this] {
                                if (auto* focused = QApplication::focusWidget()) focused->clearFocus();
                                cubit_->onWrite();
                              },
                              changed, true, "writeToDevice"});
  } else if (const auto* writing = state.as<Rs485WritingState>()) {
    // Pausing or failing renders the writing state again; keeping the widget keeps the write that
    // is under way in it.
    if (!writeFlow_) {
      auto* cubit = cubit_.get();
      auto connector = connector_;
      // The connector the flow offers is ignored: the write runs over the one given to this
      // widget.
      CustomWriteOperation custom = [cubit, connector](std::shared_ptr<DeviceServices>, HalvexDevicePtr device,
                                                       std::shared_ptr<DeviceConnector>) {
        return cubit->write(connector, std::move(device));
      };
      WriteFlowRequest request{access_->device(), access_->deviceConfiguration(), writing->editingState.addressChanges,
                               frame()->isDialog(), kRs485WorkflowId, std::move(custom), true};
      WorkflowWriteCallbacks callbacks;
      callbacks.onWriting = [cubit] { cubit->onWriting(); };
      callbacks.onPaused = [cubit] { cubit->onWritePaused(); };
      callbacks.onFailed = [cubit] { cubit->onWriteError(); };
      auto access = access_;
      // The device view is handed the written configuration before the cubit moves on from
      // writing.
      callbacks.onSuccess = [cubit, access](const DeviceConfiguration& written) {
        if (cubit->isClosed()) return;
        access->onWorkflowSuccess(written);
        cubit->onWriteSuccess();
      };
      writeFlow_ = writeFlowFactory()(theme_, texts_, *access_, std::move(request), std::move(callbacks));
    }
    screen.body = writeFlow_;
    screen.bodyFillsHeight = true;
  } else {
    // States that are neither reading, editing nor writing end up here, on the success screen.
    screen.body = centredColumn(new WorkflowCompletedWidget(theme_, texts_));
    screen.buttons.push_back({qtext(texts_.bleFirmwareUpdateFinishUpdateButtonText()), [this] { close(); }, true, true, "finish"});
  }
  // Cleared before the nested render below, which would otherwise return at its first line.
  rendering_ = false;
  if (state.revision != cubit_->state().revision) {
    // The flow widgets are held in members and may be used again by the next pass; a body made
    // just for this pass has no other owner yet and is deleted.
    if (screen.body != writeFlow_ && screen.body != readFlow_) delete screen.body;
    render(cubit_->state());
    return;
  }
  frame()->setScreen(std::move(screen));
}

}  // namespace halvex::ui::workflows
