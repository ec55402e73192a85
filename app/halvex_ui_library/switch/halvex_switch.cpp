/*
 * Paints an on/off switch and turns clicks and keys into requests for the opposite value. Those
 * requests only reach the callback; the thumb moves when the owner answers with setValue. Without
 * a callback the widget takes no focus and ignores clicks.
 */
#include "halvex_ui_library/switch/halvex_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace halvex::ui_library {

HalvexSwitch::HalvexSwitch(const Theme& theme, bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), look_(theme.switchTheme), value_(value), onChanged_(std::move(onChanged)) {
  setFixedSize(sizeHint());
  setFocusPolicy(onChanged_ ? Qt::StrongFocus : Qt::NoFocus);
  if (onChanged_) setCursor(Qt::PointingHandCursor);
}

void HalvexSwitch::setValue(bool value) {
  // Does not call the callback, so the owner can use it from inside that callback without a loop.
  value_ = value;
  update();
}

ControlStates HalvexSwitch::states() const {
  ControlStates s;
  s.disabled = isDisabled();
  s.selected = value_;
  return s;
}

QColor HalvexSwitch::trackColor() const { return look_.track(states()); }
QColor HalvexSwitch::thumbColor() const { return look_.thumb(states()); }

void HalvexSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(trackColor());
  painter.drawRoundedRect(QRectF(0, 0, 52, 32), 16, 16);
  painter.setBrush(thumbColor());
  const double diameter = value_ ? 24 : 16;
  // On, centre 36 and radius 12 end at 48, which is 4 from the right edge; off, centre 16 and
  // radius 8 begin at 8.
  const double cx = value_ ? 52 - 16 : 16;
  painter.drawEllipse(QPointF(cx, 16), diameter / 2, diameter / 2);
}

void HalvexSwitch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onChanged_ && rect().contains(event->position().toPoint()))
    onChanged_(!value_);
}

void HalvexSwitch::keyPressEvent(QKeyEvent* event) {
  // Keys not used here go to the base class, which leaves them for the parent widget.
  if (onChanged_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) onChanged_(!value_);
  else QWidget::keyPressEvent(event);
}

}  // namespace halvex::ui_library
