/*
 * Draws the screen for the cubit's current step and turns the user's actions into cubit calls.
 * Each emitted state leads to render(), which builds a new body for configuration and success
 * steps but keeps one write flow alive for the length of the write step. That flow's callbacks
 * change the cubit, whose new states come back to render(). Leaving early goes through back() or
 * close(), which may ask for confirmation before the cancellation is filed and the widget
 * finishes.
 */
#include "ui/workflows/configured/configured_workflow_widget.h"

#include <QApplication>

#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/frame/workflow_section_list.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui::workflows {

ConfiguredWorkflowWidget::ConfiguredWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                                   std::shared_ptr<DeviceViewAccess> access, std::string workflowName,
                                                   std::optional<QString> title, std::function<void()> onClosed,
                                                   std::shared_ptr<cloud::LogSearchEventsService> logSearch, QWidget* parent)
    : FramedWorkflowWidget(theme, texts, std::move(title), std::move(onClosed), parent), access_(access),
      cubit_(std::make_unique<ConfiguredWorkflowCubit>(std::move(access), std::move(workflowName), std::move(logSearch))) {
  setObjectName("configuredWorkflow");
  // The listener captures a plain this, so the destructor has to cancel it before the widget goes.
  subscriptions_.add(cubit_->stream().listen([this](const ConfiguredWorkflowState& state) { render(state); }));
  render(cubit_->state());
}

ConfiguredWorkflowWidget::~ConfiguredWorkflowWidget() {
  subscriptions_.cancelAll();
  cubit_->close();
}

// Past the first step this only moves the pointer back. On the first step the cubit's onBack()
// files the cancellation, and finish() then ends the widget, after a question if edits would be
// lost.
void ConfiguredWorkflowWidget::back() {
  const auto& state = cubit_->state();
  if (state.currentStepPointer != 0) {
    cubit_->onBack();
    return;
  }
  auto leave = [this] {
    cubit_->onBack();
    finish();
  };
  if (state.hasUnsavedChanges())
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, leave);
  else
    leave();
}

void ConfiguredWorkflowWidget::close() {
  const auto& state = cubit_->state();
  if (!state.closeEnabled()) return;
  const auto step = state.currentStep();
  auto leave = [this] {
    cubit_->onClose();
    finish();
  };
  // A running write has already returned above, so a write step that gets here is paused or failed
  // and needs a confirmation. The success step never asks.
  const bool ask = step && ((step->type == ConfigurableWorkflowStepType::configuration && state.hasUnsavedChanges()) ||
                            step->type == ConfigurableWorkflowStepType::write);
  if (ask)
    showAreYouSureYouWantToCancelDialog(popup(), theme_, texts_, leave);
  else
    leave();
}

void ConfiguredWorkflowWidget::render(const ConfiguredWorkflowState& state) {
  // A write flow that reports while it is being built: the newest state is rendered afterwards.
  if (rendering_) return;
  rendering_ = true;
  WorkflowScreen screen;
  screen.closeEnabled = state.closeEnabled();
  const auto step = state.currentStep();
  // A missing step, such as an unknown workflow name, is shown as the success screen.
  const auto type = step ? step->type : ConfigurableWorkflowStepType::success;
  // Forgotten outside the write step, so coming back to it builds a new flow with the changes
  // collected by then.
  if (type != ConfigurableWorkflowStepType::write) writeFlow_ = nullptr;
  switch (type) {
    case ConfigurableWorkflowStepType::configuration: {
      SectionListRequest request;
      request.sections = step->sections;
      // Taken from the starting model, so the reference values stay put while the shown parameters
      // follow the edits.
      request.referenceParameters = state.initialProfileUiModel.displayParameters;
      request.unitSettings = access_->uiModelInputs().unitSettings;
      request.onValueChanged = [this](const DisplayParameter& parameter, const ParameterValue& value) {
        // Queued: the editor that reports the change is rebuilt by it.
        QMetaObject::invokeMethod(
            this, [this, parameter, value] { cubit_->onPropertyChanged(parameter, value); }, Qt::QueuedConnection);
      };
      screen.body = sectionListFactory()(theme_, texts_, std::move(request));
      FooterButton next;
      const auto onNext = [this] {
        if (auto* focused = QApplication::focusWidget()) focused->clearFocus();
        cubit_->onNextStep();
      };
      // The last configuration step leads into the write, so its button is enabled only when there
      // is something unsaved; earlier steps can be passed without an edit.
      if (state.isLastConfigurationStep()) {
        next = {qtext(texts_.writeToDevice()), onNext, state.hasUnsavedChanges(), true, "writeToDevice"};
      } else {
        next = {qtext(texts_.bleFirmwareUpdateContinueUpdateButtonText()), onNext, true, true, "continue"};
      }
      screen.buttons.push_back(next);
      screen.onBack = [this] { back(); };
      break;
    }
    case ConfigurableWorkflowStepType::write: {
      // Built once per visit to the write step. Later states that only change the flags reuse it,
      // as a second flow would start the write over.
      if (!writeFlow_) {
        WriteFlowRequest request{access_->device(), access_->deviceConfiguration(), state.changesToWrite(),
                                 frame()->isDialog(), cubit_->workflowId(), nullptr, false};
        WorkflowWriteCallbacks callbacks;
        // The callbacks hold the cubit by plain pointer, so they may run only while this widget,
        // which owns it, exists.
        auto* cubit = cubit_.get();
        callbacks.onWriting = [cubit] { cubit->onWriting(); };
        callbacks.onPaused = [cubit] { cubit->onWritePaused(); };
        callbacks.onFailed = [cubit] { cubit->onWriteError(); };
        auto access = access_;
        callbacks.onSuccess = [cubit, access](const DeviceConfiguration& written) {
          if (cubit->isClosed()) return;
          // The written configuration goes to the device view before the cubit moves on, so it has
          // been handed over by the time the success step is shown.
          access->onWorkflowSuccess(written);
          cubit->onWritingSuccess();
        };
        writeFlow_ = writeFlowFactory()(theme_, texts_, *access_, std::move(request), std::move(callbacks));
      }
      screen.body = writeFlow_;
      // Back is offered under the same two flags that allow closing during this step.
      if (state.writingPaused || state.writingError) screen.onBack = [this] { back(); };
      break;
    }
    case ConfigurableWorkflowStepType::success:
      screen.body = new WorkflowCompletedWidget(theme_, texts_);
      // Only finishes the widget; the cubit filed the completion when the step was reached.
      screen.buttons.push_back({qtext(texts_.bleFirmwareUpdateFinishUpdateButtonText()), [this] { finish(); }, true, true, "finish"});
      break;
  }
  rendering_ = false;
  if (state.revision != cubit_->state().revision) {
    // This body never reached the frame, so nothing else would delete it. The write flow is spared
    // because the next pass shows it.
    if (screen.body != writeFlow_) delete screen.body;
    render(cubit_->state());
    return;
  }
  frame()->setScreen(std::move(screen));
}

}  // namespace halvex::ui::workflows
