#pragma once
#include <QColor>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace halvex::ui_library {

struct ChartPoint {
  double x = 0;
  double y = 0;
  QString label;  // the value as the user reads it, formatted by the caller
  bool operator==(const ChartPoint&) const = default;
};

struct HalvexChartGraph {
  QString name;
  QColor color;
  double minY = 0, maxY = 100;
  QString unit;
  std::vector<ChartPoint> points;  // by increasing x; the last is the newest
  bool operator==(const HalvexChartGraph&) const = default;
};

struct HalvexChartHorizontalLineData {
  const HalvexChartGraph* graph = nullptr;
  double y = 0;  // 0..100 in the plot
  double topPadding = 0, bottomPadding = 0;
  bool labelBelow = false;
  QString valueLabel;
  bool operator==(const HalvexChartHorizontalLineData& o) const {
    return graph == o.graph && y == o.y && topPadding == o.topPadding && bottomPadding == o.bottomPadding;
  }
};

// The chart's computations, free of drawing.
namespace chart {

// The series drawn: in live mode the last maxPoints of each; sorted by their newest value.
std::vector<HalvexChartGraph> buildGraphs(const std::vector<HalvexChartGraph>& graphs, int maxPoints, bool isLive);
// X bounds in live mode (minimum, maximum); none outside it.
std::optional<std::pair<double, double>> minAndMaxX(const std::vector<HalvexChartGraph>& shown, int maxPoints,
                                                   bool isLive);
// A value as a plot position 0..100 within the series' range.
double plotY(const HalvexChartGraph& graph, double y);
// The y of the first point at x, else 0.
double findAbsoluteY(const HalvexChartGraph& graph, double x);
// Horizontal read-out marks at hoveredX, moved apart so that their labels do not overlap.
std::vector<HalvexChartHorizontalLineData> horizontalLines(const std::vector<HalvexChartGraph>& shown, double height,
                                                           double hoveredX);
// Label position estimate of a mark, in pixels from the bottom.
double labelPosition(const HalvexChartHorizontalLineData& line, double height);

}  // namespace chart
}  // namespace halvex::ui_library
