/*
 * Paints a row of short filled rectangles, whose positions are worked out anew from the current
 * width at each repaint.
 */
#include "halvex_ui_library/layouts/dashed_line.h"

#include <QPainter>
#include <cmath>

namespace halvex::ui_library {

DashedLine::DashedLine(double thickness, QColor color, QWidget* parent)
    : QWidget(parent), thickness_(thickness), color_(std::move(color)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(std::ceil(thickness_)));
}

std::vector<double> DashedLine::dashStarts(double width) {
  const int count = static_cast<int>(std::floor(width / 8));
  std::vector<double> starts;
  if (count <= 0) return starts;
  // A single dash is handled apart, as the step below would divide by zero.
  if (count == 1) return {0};
  // For a width of 100 there are 12 dashes and the step is 96 / 11, about 8.73, so the last starts
  // at 96 and ends at 100.
  const double step = (width - 4) / (count - 1);
  for (int i = 0; i < count; ++i) starts.push_back(i * step);
  return starts;
}

void DashedLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (double x : dashStarts(width())) painter.fillRect(QRectF(x, (height() - thickness_) / 2, 4, thickness_), color_);
}

}  // namespace halvex::ui_library
