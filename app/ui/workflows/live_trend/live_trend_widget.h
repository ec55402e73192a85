#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "halvex_ui_library/chart/halvex_chart.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "ui/nfc/nfc_ble_flows.h"
#include "ui/services/ui_services.h"
#include "ui/workflows/frame/workflow_frame.h"
#include "ui/workflows/live_trend/live_trend_cubit.h"
#include "ui/workflows/live_trend/live_trend_export.h"

namespace halvex::ui::workflows {

// The chart's series of the live trend: title, limits, unit of the user and colour (black when
// the colours ran out).
std::vector<ui_library::HalvexChartGraph> chartGraphsOf(const std::vector<LiveTrendGraph>& graphs,
                                                        const l10n::AppLocalizations& texts,
                                                        const units::UnitSettings& unitSettings);

// "Move away from Device": over NFC an export waits until the phone or tablet has left the tag;
// its one button cancels the wait.
QWidget* moveAwayFromDeviceDialog(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                  std::function<void()> onCancel);

// The live trend's view: per connection kind (USB over the device view's connection, NFC through
// the NFC connector, BLE inside the BLE flow) its status screens, then the data-set choice, the
// chart, the override control, and Share (a PNG of the chart and the CSV of every sample into a
// folder the user picks; over NFC once the phone or tablet has left the tag).
class LiveTrendWidget final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDialogWidth = 1280;
  static constexpr int kDialogHeight = 900;
  LiveTrendWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, LiveTrendDependencies dependencies,
                  std::optional<QString> title, std::function<void()> onClosed,
                  std::shared_ptr<FolderPickerServices> folderPicker = nullptr,
                  std::shared_ptr<NfcBleFlowParts> connection = nullptr, QWidget* parent = nullptr);
  ~LiveTrendWidget() override;

  LiveTrendCubit& cubit() { return *cubit_; }
  WorkflowFrame* frame() const { return frame_; }
  ui_library::HalvexChart* chart() const { return chart_; }
  // The NFC connection's page or the BLE flow's (none over USB).
  QWidget* connectionBody() const { return connectionBody_; }
  ui_library::HalvexPopup& popup();
  // Share: the picture and the CSV into a chosen folder; sampling pauses after a save. Over NFC
  // while sampling: the move-away dialog, and the export once the tag is left.
  QCoro::Task<void> share();
  void leave();

private:
  void render(const LiveTrendState& state);
  void buildConnectionBody(ConnectionType type);
  void renderState(const LiveTrendState& state);
  QWidget* statePage(const LiveTrendState& state);
  QWidget* connectionStatusPage(const LiveTrendState& state);
  QWidget* liveView(const LiveTrendState& state);
  QWidget* loadingView() const;
  QWidget* statusView(const QString& title, const QString& text, const QString& actionText, std::function<void()> action);
  QCoro::Task<void> exportChart();
  // Where the export's files are ("<base>.png", and "<base>.csv" when it was written).
  void showSaved(const QString& base, const LiveTrendExportResult& written);
  std::shared_ptr<const l10n::AppLocalizations> sharedTexts() const;

  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;
  std::shared_ptr<DeviceViewAccess> access_;
  std::shared_ptr<LiveTrendCubit> cubit_;
  std::function<void()> onClosed_;
  std::shared_ptr<FolderPickerServices> folderPicker_;
  NfcBleFlowParts connection_;
  ConnectControls controls_;
  WorkflowFrame* frame_;
  std::optional<ConnectionType> builtFor_;
  QPointer<QWidget> connectionBody_;  // what the frame shows: the state host itself, or the BLE flow
  QPointer<QWidget> stateHost_;       // where the state's page goes
  QPointer<QWidget> statePage_;
  std::function<void()> bleRetry_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  QPointer<ui_library::HalvexChart> chart_;
  std::optional<LiveTrendState> shown_;
  bool finished_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
