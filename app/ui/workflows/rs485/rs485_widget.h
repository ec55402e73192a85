#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "shared/async/stream.h"
#include "ui/workflows/frame/framed_workflow_widget.h"
#include "ui/workflows/rs485/rs485_cubit.h"

namespace halvex::ui::workflows {

// The RS-485 workflow's view in the workflow frame: a dialog with a title, else a page. It reads
// the module through the device's read flow (`readFlowFactory`) as soon as it is built, edits in
// two sections, writes over `connector` through the write flow and ends on the success screen.
// `onClosed` runs once the view wants to go away.
class Rs485Widget final : public FramedWorkflowWidget {
  Q_OBJECT
public:
  Rs485Widget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, std::shared_ptr<DeviceViewAccess> access,
              std::shared_ptr<DeviceConnector> connector, Rs485Cubit::Dependencies dependencies,
              std::optional<QString> title, std::function<void()> onClosed, QWidget* parent = nullptr);
  ~Rs485Widget() override;

  Rs485Cubit& cubit() { return *cubit_; }
  // The finish button closes as the header's close does.
  void back() override;
  void close() override;

private:
  QWidget* readBody();
  void render(const Rs485State& state);

  std::shared_ptr<DeviceViewAccess> access_;
  std::shared_ptr<DeviceConnector> connector_;
  std::unique_ptr<Rs485Cubit> cubit_;
  QPointer<QWidget> readFlow_;
  QPointer<QWidget> writeFlow_;
  bool rendering_ = false;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
