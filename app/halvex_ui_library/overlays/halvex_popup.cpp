#include "halvex_ui_library/overlays/halvex_popup.h"

#include <QMouseEvent>
#include <QPainter>

namespace halvex::ui_library {

Popup::Popup(const Theme& theme, QWidget* content, QWidget* parent)
    : QWidget(parent), barrier_(theme.extension<PopupTheme>().barrierColor), content_(content) {
  setObjectName("popup");
  if (content_) content_->setParent(this);
}

void Popup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), barrier_);
}

void Popup::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setGeometry(rect());
}

// The barrier takes every pointer event so that nothing below reacts; it closes nothing.
void Popup::mousePressEvent(QMouseEvent* event) { event->accept(); }
void Popup::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void Popup::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void Popup::wheelEvent(QWheelEvent* event) { event->accept(); }

std::unique_ptr<HalvexPopup> HalvexPopup::of(QWidget* context, const Theme& theme) {
  return std::make_unique<HalvexPopup>(context, theme);
}

HalvexPopup::HalvexPopup(QWidget* context, const Theme& theme) : theme_(theme), overlay_(context) {}

void HalvexPopup::show(QWidget* content) { overlay_.show(new Popup(theme_, content)); }

void HalvexPopup::remove() { overlay_.remove(); }

}  // namespace halvex::ui_library
