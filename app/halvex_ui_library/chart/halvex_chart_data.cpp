/*
 * Computes what the chart shows, without a painter. buildGraphs() comes first, as minAndMaxX() and
 * horizontalLines() work on its result and minAndMaxX() relies on its trimming to maxPoints.
 * Vertical positions are percentages of the plot height; they become pixels only where labels are
 * spaced.
 */
#include "halvex_ui_library/chart/halvex_chart_data.h"

#include <algorithm>

namespace halvex::ui_library::chart {
namespace {
constexpr double labelHeight = 20;
}

std::vector<HalvexChartGraph> buildGraphs(const std::vector<HalvexChartGraph>& graphs, int maxPoints, bool isLive) {
  std::vector<HalvexChartGraph> shown = graphs;
  if (isLive)
    for (HalvexChartGraph& g : shown)
      if (static_cast<int>(g.points.size()) > maxPoints)
        g.points.erase(g.points.begin(), g.points.end() - std::max(0, maxPoints));
  // Ascending by newest value, an empty series counting as 0 and ties keeping the caller's order,
  // so shown.front() need not be the first series passed in.
  std::stable_sort(shown.begin(), shown.end(), [](const HalvexChartGraph& a, const HalvexChartGraph& b) {
    const double ay = a.points.empty() ? 0 : a.points.back().y;
    const double by = b.points.empty() ? 0 : b.points.back().y;
    return ay < by;
  });
  return shown;
}

std::optional<std::pair<double, double>> minAndMaxX(const std::vector<HalvexChartGraph>& shown, int maxPoints,
                                                   bool isLive) {
  if (!isLive || shown.empty() || shown.front().points.empty() || maxPoints <= 0) return std::nullopt;
  const auto& points = shown.front().points;
  const int count = static_cast<int>(points.size());
  // Until the window is full the minimum lies below zero, leaving room on the left: 24 samples of
  // 96 with the last x at 23 give -72 to 23 + 20 + 3.75 = 46.75.
  const double minimum = count == maxPoints ? points.front().x : static_cast<double>(count - maxPoints);
  const double maximum = points.back().x + 20 + 15.0 * count / maxPoints;
  return std::make_pair(minimum, maximum);
}

double plotY(const HalvexChartGraph& graph, double y) {
  const double p = (y - graph.minY) / (graph.maxY - graph.minY) * 100;
  return std::clamp(p, 0.0, 100.0);
}

double findAbsoluteY(const HalvexChartGraph& graph, double x) {
  for (const ChartPoint& p : graph.points)
    if (p.x == x) return p.y;
  return 0;
}

double labelPosition(const HalvexChartHorizontalLineData& m, double height) {
  return m.y / 100 * height - m.topPadding - (m.labelBelow ? labelHeight : 0) + m.bottomPadding;
}

std::vector<HalvexChartHorizontalLineData> horizontalLines(const std::vector<HalvexChartGraph>& shown, double height,
                                                           double hoveredX) {
  std::vector<HalvexChartHorizontalLineData> marks;
  for (const HalvexChartGraph& g : shown) {
    HalvexChartHorizontalLineData m;
    m.graph = &g;
    m.y = plotY(g, findAbsoluteY(g, hoveredX));
    m.labelBelow = m.y >= 90;
    for (const ChartPoint& p : g.points)
      if (p.x == hoveredX) {
        m.valueLabel = p.label;
        break;
      }
    marks.push_back(m);
  }
  std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.y > b.y; });
  // From the highest mark down. At height 200, marks at 50 and 45 have labels at 100 and 90, too
  // close, so the lower one flips below its line, to 70. A label already below is pushed further
  // down instead.
  for (std::size_t i = 1; i < marks.size(); ++i) {
    const double gap = labelPosition(marks[i - 1], height) - labelPosition(marks[i], height);
    if (gap < labelHeight) {
      if (marks[i].labelBelow) marks[i].topPadding += labelHeight - gap;
      else if (marks[i].y > 10) marks[i].labelBelow = true;
    }
  }
  std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  for (std::size_t i = 1; i < marks.size(); ++i) {
    // Labels pushed down above stay; others move up. At height 200, marks at 5 and 8 sit at 10 and
    // 16, so the upper gets 14 and lands at 30.
    if (marks[i].topPadding > 0) continue;
    const double gap = labelPosition(marks[i], height) - labelPosition(marks[i - 1], height);
    if (gap < labelHeight) marks[i].bottomPadding += labelHeight - gap;
  }
  return marks;
}

}  // namespace halvex::ui_library::chart
