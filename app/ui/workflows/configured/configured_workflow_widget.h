#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "shared/async/stream.h"
#include "ui/workflows/configured/configured_workflow_cubit.h"
#include "ui/workflows/frame/framed_workflow_widget.h"

namespace halvex::ui::workflows {

// The configured workflow's view: its steps in the workflow frame. `onClosed` runs once the view
// wants to go away (close, back on the first step, finish).
class ConfiguredWorkflowWidget final : public FramedWorkflowWidget {
  Q_OBJECT
public:
  ConfiguredWorkflowWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                           std::shared_ptr<DeviceViewAccess> access, std::string workflowName,
                           std::optional<QString> title, std::function<void()> onClosed,
                           std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr, QWidget* parent = nullptr);
  ~ConfiguredWorkflowWidget() override;

  ConfiguredWorkflowCubit& cubit() { return *cubit_; }
  void back() override;
  void close() override;

private:
  void render(const ConfiguredWorkflowState& state);

  std::shared_ptr<DeviceViewAccess> access_;
  std::unique_ptr<ConfiguredWorkflowCubit> cubit_;
  QPointer<QWidget> writeFlow_;
  bool rendering_ = false;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
