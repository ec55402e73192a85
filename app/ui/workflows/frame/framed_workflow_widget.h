#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "ui/workflows/frame/workflow_frame.h"

namespace halvex::ui::workflows {

// A workflow's view filled by the workflow frame (a dialog with a title, else a page), with the
// popup of its questions. `onClosed` runs once, when the workflow wants to go away.
class FramedWorkflowWidget : public QWidget {
  Q_OBJECT
public:
  ~FramedWorkflowWidget() override;

  WorkflowFrame* frame() const { return frame_; }
  ui_library::HalvexPopup& popup();
  // The footer's back arrow or Escape; the header's close.
  virtual void back() = 0;
  virtual void close() = 0;

protected:
  FramedWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                       std::optional<QString> title, std::function<void()> onClosed, QWidget* parent);
  void finish();

  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;

private:
  std::function<void()> onClosed_;
  WorkflowFrame* frame_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  bool finished_ = false;
};

}  // namespace halvex::ui::workflows
