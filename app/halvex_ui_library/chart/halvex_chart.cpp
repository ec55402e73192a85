/*
 * Draws line series over a shared x axis and reads them out at one x. Painting and pointer hits
 * share shownGraphs(), xBounds() and toWidget(), so a hit is measured against the place where a
 * sample is drawn. The pointer handlers pass the result of spotAt() to updateHoveredX(), which
 * keeps hoveredX_ and hovering_; setGraphs() reads both to decide whether the read-out moves to
 * the newest sample. While the animation runs, drawnPlotY() blends from the positions saved in
 * startPlotY_ to the new ones.
 */
#include "halvex_ui_library/chart/halvex_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {

HalvexChart::HalvexChart(const Theme& theme, std::vector<HalvexChartGraph> graphs, HalvexChartOptions options,
                         QWidget* parent)
    : QWidget(parent), theme_(theme), graphs_(std::move(graphs)), options_(std::move(options)) {
  // Without tracking, Qt sends move events only while a button is held, so plain hovering would
  // not move the read-out.
  setMouseTracking(true);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  animation_ = new QVariantAnimation(this);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setEasingCurve(QEasingCurve::Linear);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void HalvexChart::setGraphs(std::vector<HalvexChartGraph> graphs) {
  if (options_.animationDurationMs > 0) {
    // Start from what is drawn now, so that a change arriving during a change goes on smoothly.
    std::map<QString, std::map<double, double>> start;
    // Has to run before the animation stops and graphs_ is replaced: drawnPlotY() needs the
    // running state, shownGraphs() the old data.
    for (const auto& g : shownGraphs())
      for (const auto& p : g.points) start[g.name][p.x] = drawnPlotY(g, p);
    startPlotY_ = std::move(start);
    animation_->stop();
    animation_->setDuration(options_.animationDurationMs);
    animation_->start();
  }
  graphs_ = std::move(graphs);
  // The newest x comes from the first series as passed in, not from the sorted order. An existing
  // read-out stays put while the pointer is on the chart.
  if ((!hoveredX_ || !hovering_) && !graphs_.empty() && !graphs_.front().points.empty())
    hoveredX_ = graphs_.front().points.back().x;
  update();
}

// The aspect ratio applies to the plot alone and the padding is added after. For width 480,
// padding 20 left and right, 10 top, 30 bottom and ratio 2, that is 440 / 2 + 40 = 260.
int HalvexChart::heightForWidth(int width) const {
  const double plotWidth = width - options_.padding.left() - options_.padding.right();
  return static_cast<int>(std::ceil(plotWidth / options_.aspectRatio + options_.padding.top() + options_.padding.bottom()));
}

// One sample per 5 px of the whole widget width, padding included: 480 gives 96.
int HalvexChart::maxPoints() const { return std::max(0, width() / 5); }

QRectF HalvexChart::plotRect() const {
  return QRectF(rect()).adjusted(options_.padding.left(), options_.padding.top(), -options_.padding.right(),
                                 -options_.padding.bottom());
}

std::vector<HalvexChartGraph> HalvexChart::shownGraphs() const {
  return chart::buildGraphs(graphs_, maxPoints(), options_.isLive);
}

std::pair<double, double> HalvexChart::xBounds() const {
  const auto shown = shownGraphs();
  if (auto bounds = chart::minAndMaxX(shown, maxPoints(), options_.isLive)) return *bounds;
  double lo = 0, hi = 1;
  bool first = true;
  for (const auto& g : shown)
    for (const auto& p : g.points) {
      lo = first ? p.x : std::min(lo, p.x);
      hi = first ? p.x : std::max(hi, p.x);
      first = false;
    }
  // A single sample, or several at one x, would give toWidget() a zero span to divide by, so the
  // span becomes 1.
  if (hi <= lo) hi = lo + 1;
  return {lo, hi};
}

// py runs from 0 at the bottom to 100 at the top, while widget y grows downward, hence the
// subtraction from the bottom edge.
QPointF HalvexChart::toWidget(double x, double py) const {
  const QRectF plot = plotRect();
  const auto [lo, hi] = xBounds();
  return {plot.left() + (x - lo) / (hi - lo) * plot.width(), plot.bottom() - py / 100 * plot.height()};
}

std::optional<double> HalvexChart::spotAt(double widgetX) const {
  std::optional<double> best;
  // Just over 10, so that the strict comparison still accepts a sample exactly 10 px away. Of two
  // equally near samples the first one found stays.
  double bestDistance = 10.0001;
  for (const auto& g : shownGraphs())
    for (const auto& p : g.points) {
      const double d = std::abs(toWidget(p.x, 0).x() - widgetX);
      if (d < bestDistance) {
        bestDistance = d;
        best = p.x;
      }
    }
  return best;
}

// Ending an interaction keeps hoveredX_, so the last read-out stays visible until setGraphs()
// moves it. During one, a missing spot leaves it as it is too. The x is compared exactly, which
// works because spotAt() returns the x of a sample unchanged.
void HalvexChart::updateHoveredX(std::optional<double> spotX, bool interacting) {
  if (!interacting) {
    hovering_ = false;
    update();
    return;
  }
  hovering_ = true;
  if (spotX)
    for (const auto& g : graphs_)
      for (const auto& p : g.points)
        if (p.x == *spotX) {
          hoveredX_ = *spotX;
          update();
          return;
        }
  update();
}

// Old and new points are paired by series name and exact x; a point without a partner is drawn at
// its target at once. From 20 to 80 at t = 0.25 the result is 20 + 60 × 0.25 = 35.
double HalvexChart::drawnPlotY(const HalvexChartGraph& shown, const ChartPoint& point) const {
  const double target = chart::plotY(shown, point.y);
  if (animation_->state() != QAbstractAnimation::Running) return target;
  const auto series = startPlotY_.find(shown.name);
  if (series == startPlotY_.end()) return target;
  const auto start = series->second.find(point.x);
  if (start == series->second.end()) return target;
  const double t = animation_->currentValue().toDouble();
  return start->second + (target - start->second) * t;
}

void HalvexChart::mouseMoveEvent(QMouseEvent* event) { updateHoveredX(spotAt(event->position().x()), true); }
void HalvexChart::mousePressEvent(QMouseEvent* event) { updateHoveredX(spotAt(event->position().x()), true); }
void HalvexChart::mouseReleaseEvent(QMouseEvent*) { updateHoveredX(std::nullopt, false); }

void HalvexChart::leaveEvent(QEvent* event) {
  updateHoveredX(std::nullopt, false);
  QWidget::leaveEvent(event);
}

void HalvexChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = plotRect();
  const ChartTheme look = theme_.extension<ChartTheme>();
  const QColor dotOutline = theme_.has<ChartTheme>() ? look.dotStrokeColor : palette::black;
  painter.fillRect(QRectF(plot.left(), plot.top(), plot.width(), 1), look.borderColor);
  painter.fillRect(QRectF(plot.left(), plot.bottom() - 1, plot.width(), 1), look.borderColor);
  const auto shown = shownGraphs();
  painter.save();
  // Holds the curves to the plot plus 4 px for strokes at its edge. The clip is lifted before the
  // read-out, whose x labels lie below the plot.
  painter.setClipRect(plot.adjusted(-4, -4, 4, 4));
  for (const auto& g : shown) {
    QPainterPath path;
    for (std::size_t i = 0; i < g.points.size(); ++i) {
      const QPointF at = toWidget(g.points[i].x, drawnPlotY(g, g.points[i]));
      if (i == 0) path.moveTo(at);
      else path.lineTo(at);
    }
    painter.setPen(QPen(g.color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }
  painter.restore();
  if (!hoveredX_) return;
  const TextStyle markStyle = HalvexTextTheme::black().bodyMedium;
  // The touched spot's indicator and the vertical marks.
  if (hovering_) painter.fillRect(QRectF(toWidget(*hoveredX_, 0).x() - 0.5, plot.top(), 1, plot.height()), palette::black);
  if (!graphs_.empty() && !shown.empty() && graphs_.front().points.size() != shown.front().points.size() &&
      !shown.front().points.empty()) {
    const double startX = shown.front().points.front().x;
    const double x = toWidget(startX, 0).x();
    painter.fillRect(QRectF(x - 0.5, plot.top(), 1, plot.height()), palette::black);
    drawStyledText(painter, QRectF(x + 4, plot.bottom() + 8, 120, textHeight(markStyle)), Qt::AlignLeft,
                   QStringLiteral("%1 %2").arg(static_cast<long long>(startX)).arg(options_.xUnit), markStyle);
  }
  for (const auto& g : shown) {
    const double x = toWidget(*hoveredX_, 0).x();
    painter.fillRect(QRectF(x - 0.5, plot.top(), 1, plot.height()), g.color);
    drawStyledText(painter, QRectF(x - 60, plot.bottom() + 8, 120, textHeight(markStyle)), Qt::AlignHCenter,
                   QStringLiteral("%1 %2").arg(static_cast<long long>(*hoveredX_)).arg(options_.xUnit),
                   markStyle.withColor(g.color));
  }
  // The marks hold pointers into shown, which must outlive this loop. Their y is the final
  // position, so during an animation the dots move towards the lines.
  for (const auto& m : chart::horizontalLines(shown, plot.height(), *hoveredX_)) {
    const double y = plot.bottom() - m.y / 100 * plot.height();
    painter.fillRect(QRectF(plot.left(), y - 0.5, plot.width(), 1), m.graph->color);
    const double labelH = textHeight(markStyle);
    const double top = m.labelBelow ? y + 2 + m.topPadding - m.bottomPadding : y - labelH - 2 - m.bottomPadding + m.topPadding;
    const TextStyle style = markStyle.withColor(m.graph->color);
    drawStyledText(painter, QRectF(plot.left() + 8, top, plot.width() / 2, labelH), Qt::AlignLeft, m.graph->name, style);
    drawStyledText(painter, QRectF(plot.center().x(), top, plot.width() / 2 - 8, labelH), Qt::AlignRight,
                   m.valueLabel + QLatin1Char(' ') + m.graph->unit, style);
  }
  // A series without a sample at exactly this x gets no dot.
  for (const auto& g : shown)
    for (const auto& p : g.points)
      if (p.x == *hoveredX_) {
        painter.setPen(QPen(dotOutline, 1));
        painter.setBrush(g.color);
        painter.drawEllipse(toWidget(p.x, drawnPlotY(g, p)), 3, 3);
      }
}

}  // namespace halvex::ui_library
