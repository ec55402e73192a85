#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "shared/async/stream.h"
#include "ui/workflows/frame/workflow_frame.h"
#include "ui/workflows/rs485/rs485_cubit.h"

namespace halvex::ui::workflows {

// The RS-485 workflow's view in the workflow frame: a dialog with a title, else a page. It reads
// the module over `connector` as soon as it is shown (unless told not to), edits in two sections,
// writes and ends on the success screen. `onClosed` runs once the view wants to go away.
class Rs485Widget final : public QWidget {
  Q_OBJECT
public:
  Rs485Widget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, std::shared_ptr<DeviceViewAccess> access,
              std::shared_ptr<DeviceConnector> connector, Rs485Cubit::Dependencies dependencies,
              std::optional<QString> title, std::function<void()> onClosed, bool startReading = true,
              QWidget* parent = nullptr);
  ~Rs485Widget() override;

  Rs485Cubit& cubit() { return *cubit_; }
  WorkflowFrame* frame() const { return frame_; }
  ui_library::HalvexPopup& popup();
  // The footer's back arrow or Escape; the header's close or the finish button.
  void back();
  void close();
  // Reads the module again (the read screen's retry).
  void read();
  QString readMessage() const { return readMessage_; }

private:
  QCoro::Task<void> runRead();
  void showReading();
  void showReadFailure(const QString& message);
  QWidget* readBody();
  void render(const Rs485State& state);
  void finish();

  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;
  std::shared_ptr<DeviceViewAccess> access_;
  std::shared_ptr<DeviceConnector> connector_;
  std::unique_ptr<Rs485Cubit> cubit_;
  std::function<void()> onClosed_;
  WorkflowFrame* frame_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  QPointer<QWidget> readFlow_;
  QPointer<QWidget> readContent_;
  QPointer<QWidget> writeFlow_;
  QString readMessage_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool finished_ = false;
  bool rendering_ = false;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
