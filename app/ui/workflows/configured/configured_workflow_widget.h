#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "shared/async/stream.h"
#include "ui/workflows/configured/configured_workflow_cubit.h"
#include "ui/workflows/frame/workflow_frame.h"

namespace halvex::ui::workflows {

// The configured workflow's view: its steps in the workflow frame. `onClosed` runs once the view
// wants to go away (close, back on the first step, finish).
class ConfiguredWorkflowWidget final : public QWidget {
  Q_OBJECT
public:
  ConfiguredWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                           std::shared_ptr<DeviceViewAccess> access, std::string workflowName,
                           std::optional<QString> title, std::function<void()> onClosed,
                           std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr, QWidget* parent = nullptr);
  ~ConfiguredWorkflowWidget() override;

  ConfiguredWorkflowCubit& cubit() { return *cubit_; }
  WorkflowFrame* frame() const { return frame_; }
  ui_library::HalvexPopup& popup();
  // The footer's back arrow or Escape; the header's close.
  void back();
  void close();

private:
  void render(const ConfiguredWorkflowState& state);
  void finish();

  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;
  std::shared_ptr<DeviceViewAccess> access_;
  std::unique_ptr<ConfiguredWorkflowCubit> cubit_;
  std::function<void()> onClosed_;
  WorkflowFrame* frame_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  QPointer<QWidget> writeFlow_;
  bool finished_ = false;
  bool rendering_ = false;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
