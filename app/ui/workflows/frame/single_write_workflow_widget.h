#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "shared/async/stream.h"
#include "ui/workflows/frame/single_write_workflow_cubit.h"
#include "ui/workflows/frame/workflow_frame.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui::workflows {

// The view shared by the workflows that write one prepared change. A workflow gives its first
// screen, its write request and its success screen; this class follows the state: the write flow
// while writing, back and close as the frame's rules say (no confirmation), finish.
class SingleWriteWorkflowWidget : public QWidget {
  Q_OBJECT
public:
  ~SingleWriteWorkflowWidget() override;
  SingleWriteWorkflowCubit& cubit() { return *cubit_; }
  WorkflowFrame* frame() const { return frame_; }
  ui_library::HalvexPopup& popup();
  void back();
  void close();

protected:
  SingleWriteWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                            std::unique_ptr<SingleWriteWorkflowCubit> cubit, std::optional<QString> title,
                            std::function<void()> onClosed, QWidget* parent);
  // Called once by the derived view when it is complete (virtual calls are not dispatched before).
  void start();
  void finish();

  virtual QWidget* firstScreenBody() = 0;
  virtual std::vector<FooterButton> firstScreenButtons() = 0;
  virtual WriteFlowRequest writeRequest() = 0;
  virtual QWidget* successScreenBody() = 0;
  // False: the workflow leaves as soon as the write succeeded.
  virtual bool hasSuccessScreen() const { return true; }

  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;

private:
  void render(const SingleWriteState& state);

  std::unique_ptr<SingleWriteWorkflowCubit> cubit_;
  std::function<void()> onClosed_;
  WorkflowFrame* frame_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  QPointer<QWidget> writeFlow_;
  bool finished_ = false;
  bool rendering_ = false;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
