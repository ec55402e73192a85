/*
 * Small widgets that leave the drawing of glyphs to HalvexIcons::paint. The setters store a value
 * and ask for a repaint; a new icon size also resets the fixed widget size, which is derived from
 * it. TappableIcon adds a click action to the plain icon, while HalvexStatusIcon layers a glyph, a
 * disc and a badge itself.
 */
#include "halvex_ui_library/icons/halvex_icon.h"

#include <QMouseEvent>

#include <QPainter>

namespace halvex::ui_library {

HalvexIcon::HalvexIcon(Glyph icon, double size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(std::move(color)) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TranslucentBackground);
}

void HalvexIcon::setColor(std::optional<QColor> color) {
  color_ = std::move(color);
  update();
}

void HalvexIcon::setIconSize(double size) {
  size_ = size;
  setFixedSize(sizeHint());
  update();
}

void HalvexIcon::setIcon(Glyph icon) {
  icon_ = icon;
  update();
}

void HalvexIcon::setFallbackColor(const QColor& color) {
  fallbackColor_ = color;
  update();
}

QSize HalvexIcon::sizeHint() const {
  // A fractional size is rounded up before the border is added: 16.5 gives 17 + 2 = 19.
  const int side = static_cast<int>(std::ceil(size_)) + 2;
  return {side, side};
}

void HalvexIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  HalvexIcons::paint(painter, QRectF(1, 1, size_, size_), icon_, color_.value_or(fallbackColor_));
}

HalvexStatusIcon::HalvexStatusIcon(Glyph icon, QColor surface, QColor badgeColor, IconStatus, QWidget* parent)
    : QWidget(parent), icon_(icon), surface_(surface), badgeColor_(badgeColor) {
  setFixedSize(36, 36);
}

void HalvexStatusIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  HalvexIcons::paint(painter, QRectF(0, 0, 36, 36), icon_, Qt::black);
  const QRectF badge(36 - badgeSize, 36 - badgeSize, badgeSize, badgeSize);
  const double circle = badgeSize * 0.92;
  painter.setPen(Qt::NoPen);
  painter.setBrush(surface_);
  // The disc goes between the two glyphs, so the badge stands clear of the icon beneath it. Its
  // diameter is 15.12 * 0.92, about 13.9, slightly less than the badge.
  painter.drawEllipse(badge.center(), circle / 2, circle / 2);
  HalvexIcons::paint(painter, badge, HalvexIcons::unavailable, badgeColor_);
}

TappableIcon::TappableIcon(Glyph icon, double size, std::optional<QColor> color, std::function<void()> onTap,
                           QWidget* parent)
    : HalvexIcon(icon, size, color, parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
}

void TappableIcon::mouseReleaseEvent(QMouseEvent* event) {
  // An empty action is skipped, since calling an empty std::function throws.
  if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

}  // namespace halvex::ui_library
