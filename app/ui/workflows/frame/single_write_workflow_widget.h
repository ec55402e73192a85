#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>

#include "shared/async/stream.h"
#include "ui/workflows/frame/framed_workflow_widget.h"
#include "ui/workflows/frame/single_write_workflow_cubit.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui::workflows {

// The view shared by the workflows that write one prepared change. A workflow gives its first
// screen, its write request and its success screen; this class follows the state: the write flow
// while writing, back and close as the frame's rules say (no confirmation), finish.
class SingleWriteWorkflowWidget : public FramedWorkflowWidget {
  Q_OBJECT
public:
  ~SingleWriteWorkflowWidget() override;
  SingleWriteWorkflowCubit& cubit() { return *cubit_; }
  void back() override;
  void close() override;
  // The way home where the workflow gives the device up at its end (`leaveToHome`); without one
  // the view only closes.
  void setReturnHome(std::function<void()> returnHome) { returnHome_ = std::move(returnHome); }

protected:
  SingleWriteWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                            std::unique_ptr<SingleWriteWorkflowCubit> cubit, std::optional<QString> title,
                            std::function<void()> onClosed, QWidget* parent);
  // Called once by the derived view when it is complete (virtual calls are not dispatched before).
  void start();

  virtual QWidget* firstScreenBody() = 0;
  virtual std::vector<FooterButton> firstScreenButtons() = 0;
  virtual WriteFlowRequest writeRequest() = 0;
  virtual QWidget* successScreenBody() = 0;
  // False: the workflow leaves as soon as the write succeeded.
  virtual bool hasSuccessScreen() const { return true; }
  // Without a success screen: how the workflow leaves after the write.
  virtual void leaveAfterWrite() { finish(); }
  // Finish (or close) on the success screen.
  virtual void completeWorkflow() { finish(); }
  // The view closes, then the way home runs when one is set.
  void leaveToHome();

private:
  void render(const SingleWriteState& state);

  std::unique_ptr<SingleWriteWorkflowCubit> cubit_;
  QPointer<QWidget> writeFlow_;
  bool rendering_ = false;
  std::function<void()> returnHome_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
