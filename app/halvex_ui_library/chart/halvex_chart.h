#pragma once
#include <QWidget>

#include <map>
#include <optional>

class QVariantAnimation;

#include "halvex_ui_library/chart/halvex_chart_data.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

struct HalvexChartOptions {
  double aspectRatio = 2;
  int animationDurationMs = 0;
  QMarginsF padding;
  QString xUnit;
  bool isLive = false;
};

// Value series over one x axis, each scaled to the plot height by its own range, read out at one
// x by pointing at it. In live mode only as many newest samples as fit the width are shown.
class HalvexChart : public QWidget {
  Q_OBJECT
public:
  HalvexChart(const Theme& theme, std::vector<HalvexChartGraph> graphs, HalvexChartOptions options,
              QWidget* parent = nullptr);

  // Rebuilds with new series: the read-out follows the newest sample unless the pointer rests on the chart.
  void setGraphs(std::vector<HalvexChartGraph> graphs);
  std::optional<double> hoveredX() const { return hoveredX_; }
  bool isHovering() const { return hovering_; }
  int maxPoints() const;
  QRectF plotRect() const;
  std::vector<HalvexChartGraph> shownGraphs() const;
  std::pair<double, double> xBounds() const;
  // The plot x nearest to a widget position within 10 px, if any.
  std::optional<double> spotAt(double widgetX) const;
  // Pointer handling as the chart does it: during an interaction the x of a sample becomes the read-out.
  void updateHoveredX(std::optional<double> spotX, bool interacting);
  // The plot position (0..100) a point of a shown series is drawn at now: while new data animates
  // in, between where the same series drew the same x before and where it belongs.
  double drawnPlotY(const HalvexChartGraph& shown, const ChartPoint& point) const;
  // Runs for the animation duration after each change of the data, linearly (Qt's animation clock).
  QVariantAnimation* dataAnimation() const { return animation_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {480, heightForWidth(480)}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  QPointF toWidget(double x, double plotY) const;

  Theme theme_;
  std::vector<HalvexChartGraph> graphs_;
  HalvexChartOptions options_;
  std::optional<double> hoveredX_;
  bool hovering_ = false;
  QVariantAnimation* animation_ = nullptr;
  std::map<QString, std::map<double, double>> startPlotY_;  // by series name, then x
};

}  // namespace halvex::ui_library
