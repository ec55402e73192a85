/*
 * Draws a busy indicator whose angle comes from a looping animation: each new value between 0 and
 * 1 asks for a repaint, and paintEvent() turns that value into a rotation of the arc.
 */
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"

#include <QPainter>

namespace halvex::ui_library {

// Only the centre of `area` counts. The stroke lies half on each side of `radius`, and the
// painter's state is restored for the caller.
void paintArc(QPainter& painter, const QRectF& area, const QColor& color, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 6, Qt::SolidLine, Qt::FlatCap));
  painter.setBrush(Qt::NoBrush);
  const QRectF circle(area.center().x() - radius, area.center().y() - radius, 2 * radius, 2 * radius);
  painter.drawArc(circle, 90 * 16, -90 * 16);  // from 12 o'clock a quarter turn clockwise
  painter.restore();
}

HalvexSpinner::HalvexSpinner(const Theme& theme, bool animate, QWidget* parent)
    : QWidget(parent), color_(theme.colorScheme.primary), animation_(new QVariantAnimation(this)) {
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(1000);
  animation_->setLoopCount(-1);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  setAnimate(animate);
}

// Resuming after a pause keeps the angle, where start() would jump back to 0. Asking for the
// current state changes nothing.
void HalvexSpinner::setAnimate(bool animate) {
  if (animate && animation_->state() != QAbstractAnimation::Running) {
    if (animation_->state() == QAbstractAnimation::Paused) animation_->resume();
    else animation_->start();
  } else if (!animate && animation_->state() == QAbstractAnimation::Running) {
    animation_->pause();  // stands still where it is
  }
}

// Before the first resize the widget only has Qt's default size, which says nothing about its
// space. Afterwards 200 x 120 gives 120.
double HalvexSpinner::side() const {
  if (!laidOut_ || width() <= 0 || height() <= 0) return 80;
  return std::min(width(), height());
}

void HalvexSpinner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  laidOut_ = true;
}

void HalvexSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = side();
  const QRectF area((width() - s) / 2, (height() - s) / 2, s, s);
  // Moving the origin to the centre and back makes the rotation turn around the disc's middle. At
  // side 80 the arc's radius is 27.2, well inside the disc's 40.
  painter.translate(area.center());
  painter.rotate(turn() * 360);
  painter.translate(-area.center());
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::white);
  painter.drawEllipse(area);
  paintArc(painter, area, color_, arcRadius());
}

}  // namespace halvex::ui_library
