#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {
namespace {
constexpr int shadowRoom = 6;
}

MobileNavigationBar::MobileNavigationBar(const Theme& theme, std::vector<NavigationBarItem> items, int currentIndex,
                                         bool disabled, double textScaleFactor, QWidget* parent)
    : QWidget(parent), theme_(theme), look_(disabled ? BottomNavigationBarTheme::disabled() : theme.bottomNavigation),
      items_(std::move(items)), current_(currentIndex), disabled_(disabled), textScale_(textScaleFactor) {
  setObjectName("mobileNavigationBar");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(72);
  if (!disabled_) setCursor(Qt::PointingHandCursor);
}

double MobileNavigationBar::labelFontSize(std::optional<double> themeSize, double textScaleFactor) {
  return themeSize.value_or(10) * textScaleFactor;
}

QRect MobileNavigationBar::entryRect(int index) const {
  if (items_.empty()) return {};
  const double w = double(width()) / items_.size();
  return QRect(static_cast<int>(index * w), shadowRoom, static_cast<int>(w), height() - shadowRoom);
}

QColor MobileNavigationBar::entryColor(int index) const {
  return index == current_ ? look_.selectedItemColor : look_.unselectedItemColor;
}

TextStyle MobileNavigationBar::labelStyle(int index) const {
  const TextStyle& base = index == current_ ? look_.selectedLabelStyle : look_.unselectedLabelStyle;
  // Only a font size: the colour follows the entry.
  return TextStyle().withSize(labelFontSize(base.size, textScale_)).withColor(entryColor(index));
}

void MobileNavigationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(0, shadowRoom, width(), height() - shadowRoom);
  drawSoftShadow(painter, box, 0, palette::shadow, 10);
  painter.fillRect(box, theme_.colorScheme.surface);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const QRect r = entryRect(i);
    HalvexIcons::paint(painter, QRectF(r.center().x() - 18, r.top() + 6, 36, 36), items_[i].icon, entryColor(i));
    drawStyledText(painter, QRectF(r.left() + 2, r.top() + 44, r.width() - 4, r.height() - 46),
                   Qt::AlignHCenter | Qt::AlignTop, items_[i].label, labelStyle(i));
  }
}

void MobileNavigationBar::mouseReleaseEvent(QMouseEvent* event) {
  if (disabled_ || event->button() != Qt::LeftButton) return;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i)
    if (entryRect(i).contains(event->position().toPoint()) && items_[i].onTap) items_[i].onTap();
}

}  // namespace halvex::ui_library
