/*
 * Shows a workflow view in a popup over a window and takes it down once, however often closing is
 * requested. The host deletes itself afterwards.
 */
#include "ui/workflows/frame/workflow_dialog.h"

namespace halvex::ui::workflows {

WorkflowDialogHost::WorkflowDialogHost(QWidget* window, const ui_library::Theme& theme, std::function<void()> onClosed)
    : QObject(window), popup_(ui_library::HalvexPopup::of(window, theme)), onClosed_(std::move(onClosed)) {
  setObjectName("workflowDialogHost");
}

void WorkflowDialogHost::show(QWidget* view) { popup_->show(view); }

void WorkflowDialogHost::close() {
  if (closed_) return;
  // Set first, so a second call, even one made from `onClosed_`, does nothing.
  closed_ = true;
  // The view may be the caller: it goes with the popup after this call returns.
  popup_->remove();
  if (onClosed_) onClosed_();
  deleteLater();
}

void showWorkflowDialog(QWidget* window, const ui_library::Theme& theme,
                        const std::function<QWidget*(std::function<void()> close)>& build, std::function<void()> onClosed) {
  auto* host = new WorkflowDialogHost(window, theme, std::move(onClosed));
  // The view may call its close action after the host is gone; the guarded pointer is then null
  // and the call has no effect.
  QPointer<WorkflowDialogHost> guard(host);
  host->show(build([guard] {
    if (guard) guard->close();
  }));
}

}  // namespace halvex::ui::workflows
