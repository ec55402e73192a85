#include "halvex_ui_library/layouts/horizontally_centered_layout.h"

#include <QEvent>

#include <cmath>

#include "halvex_ui_library/helpers/screen_type.h"

namespace halvex::ui_library {

HorizontallyCenteredLayout::HorizontallyCenteredLayout(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child) {
  child_->setParent(this);
}

int HorizontallyCenteredLayout::childWidth(double windowWidth, double availableWidth) {
  const double box = std::min(availableWidth, 2496.0);
  return static_cast<int>(std::floor(isMobile(windowWidth) ? box : box * 0.6666666666666666));
}

int HorizontallyCenteredLayout::neededHeight(int width) const {
  const int w = childWidth(window()->width(), width);
  const int minimum = child_->minimumSizeHint().height();
  return child_->hasHeightForWidth() ? std::max(minimum, child_->heightForWidth(w)) : minimum;
}

QSize HorizontallyCenteredLayout::sizeHint() const { return child_->sizeHint(); }

QSize HorizontallyCenteredLayout::minimumSizeHint() const { return {0, neededHeight(width())}; }

int HorizontallyCenteredLayout::heightForWidth(int width) const { return neededHeight(width); }

bool HorizontallyCenteredLayout::event(QEvent* event) {
  // The child's content changed its size (a list opened, a card appeared): this widget's own
  // size follows, so the scroll area around it grows with it.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    placeChild();
  }
  return QWidget::event(event);
}

void HorizontallyCenteredLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChild();
}

void HorizontallyCenteredLayout::placeChild() {
  const int w = childWidth(window()->width(), width());
  // Never below what the child needs: cut at the bottom rather than squashed.
  const int needed = neededHeight(width());
  const int h = child_->hasHeightForWidth() ? needed : std::max(needed, height());
  child_->setGeometry((width() - w) / 2, 0, w, h);
}

}  // namespace halvex::ui_library
