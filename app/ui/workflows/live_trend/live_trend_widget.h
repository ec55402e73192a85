#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "halvex_ui_library/chart/halvex_chart.h"
#include "ui/services/ui_services.h"
#include "ui/workflows/frame/workflow_frame.h"
#include "ui/workflows/live_trend/live_trend_cubit.h"

namespace halvex::ui::workflows {

// The chart's series of the live trend: title, limits, unit of the user and colour (black when
// the colours ran out).
std::vector<ui_library::HalvexChartGraph> chartGraphsOf(const std::vector<LiveTrendGraph>& graphs,
                                                        const l10n::AppLocalizations& texts,
                                                        const units::UnitSettings& unitSettings);

// The live trend's view over a USB connection the device view already holds: status screens, the
// data-set choice, the chart, the override control, and Share (a PNG of the chart and the CSV of
// every sample into a folder the user picks).
class LiveTrendWidget final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDialogWidth = 1280;
  static constexpr int kDialogHeight = 900;
  LiveTrendWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, LiveTrendDependencies dependencies,
                  std::optional<QString> title, std::function<void()> onClosed,
                  std::shared_ptr<FolderPickerServices> folderPicker = nullptr, QWidget* parent = nullptr);
  ~LiveTrendWidget() override;

  LiveTrendCubit& cubit() { return *cubit_; }
  WorkflowFrame* frame() const { return frame_; }
  ui_library::HalvexChart* chart() const { return chart_; }
  // Share: the picture and the CSV into a chosen folder; sampling pauses after a save.
  QCoro::Task<void> share();
  void leave();

private:
  void render(const LiveTrendState& state);
  QWidget* liveView(const LiveTrendState& state);
  QWidget* statusView(const QString& title, const QString& text, const QString& actionText, std::function<void()> action);

  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;
  std::shared_ptr<DeviceViewAccess> access_;
  std::shared_ptr<LiveTrendCubit> cubit_;
  std::function<void()> onClosed_;
  std::shared_ptr<FolderPickerServices> folderPicker_;
  WorkflowFrame* frame_;
  QPointer<ui_library::HalvexChart> chart_;
  std::optional<LiveTrendState> shown_;
  bool finished_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui::workflows
