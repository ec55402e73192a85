/*
 * Puts a workflow frame edge to edge into a widget and holds what its workflows share: the popup,
 * created on first use, and the closing callback, which runs at most once.
 */
#include "ui/workflows/frame/framed_workflow_widget.h"

#include <QVBoxLayout>

namespace halvex::ui::workflows {

FramedWorkflowWidget::FramedWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                           std::optional<QString> title, std::function<void()> onClosed,
                                           QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(texts), onClosed_(std::move(onClosed)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The lambda runs only on a later click, when the virtual `close()` reaches the derived view.
  frame_ = new WorkflowFrame(theme_, texts_, std::move(title), [this] { close(); }, this);
  column->addWidget(frame_);
}

FramedWorkflowWidget::~FramedWorkflowWidget() {
  if (popup_) popup_->remove();
}

ui_library::HalvexPopup& FramedWorkflowWidget::popup() {
  if (!popup_) popup_ = ui_library::HalvexPopup::of(this, theme_);
  return *popup_;
}

void FramedWorkflowWidget::finish() {
  if (finished_) return;
  // Set before the callback, so a `finish()` called from within it returns at once.
  finished_ = true;
  if (onClosed_) onClosed_();
}

}  // namespace halvex::ui::workflows
