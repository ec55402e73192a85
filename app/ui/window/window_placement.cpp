/*
 * Works out the opening rectangle by arithmetic alone, without touching any widget.
 */
#include "ui/window/window_placement.h"

namespace halvex::ui {

WindowPlacement startPlacement(const QRect& available, QSize preferred, QMargins frame) {
  const QSize outer = preferred.grownBy(frame);
  if (outer.width() <= available.width() && outer.height() <= available.height()) {
    // With a free area of 1920x1040 at the origin, the default outer size is 1382x808, so the
    // client corner lands at (277, 148).
    const QPoint corner(available.x() + (available.width() - outer.width()) / 2 + frame.left(),
                        available.y() + (available.height() - outer.height()) / 2 + frame.top());
    return {QRect(corner, preferred), false};
  }
  return {available.marginsRemoved(frame), true};
}

}  // namespace halvex::ui
