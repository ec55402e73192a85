/*
 * Draws the frame's screen from the cubit's state and passes the user's and the write flow's
 * actions back to the cubit. Each emitted state leads to `render`, which asks the derived view for
 * its content or shows the write flow. The write flow reports through callbacks that change the
 * state and so cause the next render. Nothing is drawn until the derived view calls `start()`.
 */
#include "ui/workflows/frame/single_write_workflow_widget.h"

#include <QTimer>

#include "ui/common/common_widgets.h"

namespace halvex::ui::workflows {

SingleWriteWorkflowWidget::SingleWriteWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                                     std::unique_ptr<SingleWriteWorkflowCubit> cubit,
                                                     std::optional<QString> title, std::function<void()> onClosed,
                                                     QWidget* parent)
    : FramedWorkflowWidget(theme, texts, std::move(title), std::move(onClosed), parent), cubit_(std::move(cubit)) {}

SingleWriteWorkflowWidget::~SingleWriteWorkflowWidget() {
  // The derived part is already destroyed here, so a late state must not reach `render`, which
  // calls its pure virtual functions.
  subscriptions_.cancelAll();
  cubit_->close();
}

void SingleWriteWorkflowWidget::start() {
  subscriptions_.add(cubit_->stream().listen([this](const SingleWriteState& state) { render(state); }));
  render(cubit_->state());
}

void SingleWriteWorkflowWidget::back() {
  const auto& state = cubit_->state();
  if (!state.hasBack()) return;
  // Read before `onBack()`, which moves a paused write to the first screen; checked afterwards,
  // that step back would look like leaving and close the workflow.
  const bool leaving = state.screen == SingleWriteScreen::first;
  cubit_->onBack();
  if (leaving) finish();
}

void SingleWriteWorkflowWidget::close() {
  if (!cubit_->state().closeEnabled()) return;
  if (cubit_->state().screen == SingleWriteScreen::success) {
    completeWorkflow();
    return;
  }
  cubit_->onClose();
  finish();
}

void SingleWriteWorkflowWidget::leaveToHome() {
  // A local copy, handed on to the timer, so the way home does not depend on this widget still
  // existing after `finish()`.
  auto home = returnHome_;
  finish();
  // After the dialog's own reactions: leaving the route takes the device view away.
  if (home) QTimer::singleShot(0, home);
}

void SingleWriteWorkflowWidget::render(const SingleWriteState& state) {
  // Building a screen can itself emit a state, for instance when the write flow reports during its
  // creation. That nested call returns here, and the revision check at the end catches up.
  if (rendering_) return;
  rendering_ = true;
  WorkflowScreen screen;
  screen.closeEnabled = state.closeEnabled();
  if (state.hasBack()) screen.onBack = [this] { back(); };
  // Forgetting the flow makes the next write build a new one. While the screen stays on writing,
  // paused and error states reuse the existing flow, so a render does not start the write again.
  if (state.screen != SingleWriteScreen::writing) writeFlow_ = nullptr;
  switch (state.screen) {
    case SingleWriteScreen::first:
      screen.body = firstScreenBody();
      screen.buttons = firstScreenButtons();
      break;
    case SingleWriteScreen::writing:
      if (!writeFlow_) {
        WorkflowWriteCallbacks callbacks;
        auto* cubit = cubit_.get();
        callbacks.onWriting = [cubit] { cubit->onWrite(); };
        callbacks.onPaused = [cubit] { cubit->onWritePaused(); };
        callbacks.onFailed = [cubit] { cubit->onWriteError(); };
        callbacks.onSuccess = [this, cubit](const DeviceConfiguration& written) {
          if (cubit->isClosed()) return;
          // The device view learns of the new configuration first, before the completed event and
          // any screen change.
          cubit->deviceView()->onWorkflowSuccess(written);
          cubit->onWritingSuccess(hasSuccessScreen());
          // Without a success screen the workflow leaves now (queued: the write flow is the caller).
          if (cubit->state().screen != SingleWriteScreen::success)
            QMetaObject::invokeMethod(this, [this] { leaveAfterWrite(); }, Qt::QueuedConnection);
        };
        writeFlow_ = writeFlowFactory()(theme_, texts_, *cubit_->deviceView(), writeRequest(), std::move(callbacks));
      }
      screen.body = writeFlow_;
      break;
    case SingleWriteScreen::success:
      screen.body = successScreenBody();
      screen.buttons.push_back(
          {qtext(texts_.bleFirmwareUpdateFinishUpdateButtonText()), [this] { completeWorkflow(); }, true, true, "finish"});
      break;
  }
  rendering_ = false;
  if (state.revision != cubit_->state().revision) {
    // This body never reached the frame, so it is deleted here. The write flow is spared because
    // the repeated render shows it again.
    if (screen.body != writeFlow_) delete screen.body;
    render(cubit_->state());
    return;
  }
  frame()->setScreen(std::move(screen));
}

}  // namespace halvex::ui::workflows
