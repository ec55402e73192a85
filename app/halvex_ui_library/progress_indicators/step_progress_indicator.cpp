/*
 * Draws a row of step circles joined by connectors, with the current step's name centred below.
 * The step count and current index are first reduced to a few marks, which the paint handler then
 * spreads across the widget's width. Nothing is cached, so each repaint works the marks out again
 * from the stored list and index.
 */
#include "halvex_ui_library/progress_indicators/step_progress_indicator.h"

#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/layouts/dashed_line.h"

namespace halvex::ui_library {
namespace {
constexpr int mark = 36;
}

std::vector<StepMark> mobileStepMarks(int n, int c) {
  // Must come before the clamp, whose upper bound n - 1 would otherwise fall below 0, which
  // std::clamp does not allow.
  if (n <= 0) return {};
  c = std::clamp(c, 0, n - 1);
  if (n == 1) return {{1, StepType::current}};
  if (n == 2) {
    if (c == 0) return {{1, StepType::current}, {2, StepType::next}};
    return {{1, StepType::previous}, {2, StepType::current}};
  }
  if (c == 0) return {{1, StepType::current}, {2, StepType::next}, {n, StepType::next}};
  // Marks carry 1-based numbers while c is 0-based: n = 5 and c = 2 give 1, 3 and 5.
  if (c < n - 1) return {{1, StepType::previous}, {c + 1, StepType::current}, {n, StepType::next}};
  return {{1, StepType::previous}, {n - 1, StepType::previous}, {n, StepType::previous}};
}

bool lastConnectorDashed(int stepCount) { return stepCount > 3; }

MobileStepProgressIndicator::MobileStepProgressIndicator(const Theme& theme, std::vector<QString> steps, int currentIndex,
                                                         QWidget* parent)
    : QWidget(parent), look_(theme.extension<StepProgressIndicatorTheme>()), steps_(std::move(steps)), current_(currentIndex) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString MobileStepProgressIndicator::currentName() const {
  // No clamping here: an index outside the list gives an empty name, while marks() moves it to the
  // nearest step.
  if (current_ < 0 || current_ >= static_cast<int>(steps_.size())) return {};
  return steps_[current_];
}

QSize MobileStepProgressIndicator::sizeHint() const {
  return {204, mark + 16 + static_cast<int>(std::ceil(textHeight(look_.currentNumberStyle)))};
}

void MobileStepProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto m = marks();
  if (m.empty()) return;
  const double free = width() - mark * static_cast<double>(m.size());
  // The marks reach both edges: at width 204 three marks leave 96 free, so connectors are 48 wide
  // and marks start at 0, 84 and 168. A single mark has no connector and must skip the division by
  // zero.
  const double connector = m.size() > 1 ? free / (m.size() - 1) : 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double x = i * (mark + connector);
    const QRectF box(x, 0, mark, mark);
    if (m[i].type == StepType::previous) {
      HalvexIcons::paint(painter, box, HalvexIcons::filledCircleCheckmarkLight, look_.completedColor);
    } else {
      const bool current = m[i].type == StepType::current;
      painter.setPen(QPen(current ? look_.currentColor : look_.upcomingColor, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(box.adjusted(1, 1, -1, -1));
      drawStyledText(painter, box, Qt::AlignCenter, QString::number(m[i].number),
                     current ? look_.currentNumberStyle : look_.upcomingNumberStyle);
    }
    if (i + 1 < m.size()) {
      const QRectF line(x + mark, mark / 2.0 - 1, connector, 2);
      // Index 1 is the second connector, present only with three marks; the test takes the full
      // step count, as m.size() never exceeds 3.
      const bool dashed = i == 1 && lastConnectorDashed(static_cast<int>(steps_.size()));
      if (dashed)
        for (double start : DashedLine::dashStarts(line.width()))
          painter.fillRect(QRectF(line.left() + start, line.top(), 4, 2), look_.connectorColor);
      else
        painter.fillRect(line, look_.connectorColor);
    }
  }
  drawStyledText(painter, QRectF(0, mark + 16, width(), height() - mark - 16), Qt::AlignHCenter | Qt::AlignTop,
                 currentName(), look_.currentNumberStyle);
}

}  // namespace halvex::ui_library
