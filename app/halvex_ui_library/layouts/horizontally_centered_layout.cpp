#include "halvex_ui_library/layouts/horizontally_centered_layout.h"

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

QSize HorizontallyCenteredLayout::sizeHint() const { return child_->sizeHint(); }

void HorizontallyCenteredLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = childWidth(window()->width(), width());
  const int h = child_->hasHeightForWidth() ? child_->heightForWidth(w) : height();
  child_->setGeometry((width() - w) / 2, 0, w, std::min(h, height()));
}

}  // namespace halvex::ui_library
