/*
 * Paints the entries by hand and finds the tapped one by the same geometry, without child widgets.
 * Everything starts from entryRect: the label is fitted to its width, the line count of the fitted
 * label sets the glyph's size, and the label is drawn beneath the glyph. None of this is cached,
 * so drawing and tapping follow the current width.
 */
#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/text_utils.h"

namespace halvex::ui_library {
namespace {
// Kept free above the bar for its shadow: of the height of 72, entries get 66.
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
  // Positions and widths are cut to whole pixels: 3 entries in 400 start at 0, 133 and 266, each
  // 133 wide, and the last pixel belongs to none. The check above keeps the division from meeting
  // zero entries.
  const double w = double(width()) / items_.size();
  return QRect(static_cast<int>(index * w), shadowRoom, static_cast<int>(w), height() - shadowRoom);
}

QColor MobileNavigationBar::entryColor(int index) const {
  // A current index that matches no entry leaves them all unselected.
  return index == current_ ? look_.selectedItemColor : look_.unselectedItemColor;
}

TextStyle MobileNavigationBar::labelStyle(int index) const {
  const TextStyle& base = index == current_ ? look_.selectedLabelStyle : look_.unselectedLabelStyle;
  // Only a font size: the colour follows the entry.
  return TextStyle().withSize(labelFontSize(base.size, textScale_)).withColor(entryColor(index));
}

namespace {
// Leaves 2 free on each side; paintEvent starts the text at left + 2 to match.
int labelWidth(const QRect& entry) { return entry.width() - 4; }
}  // namespace

QString MobileNavigationBar::shownLabel(int index) const {
  // The index must lie within items_; it is not checked here.
  const QString& label = items_[index].label;
  const TextStyle style = labelStyle(index);
  const int width = labelWidth(entryRect(index));
  if (textWidth(label, style) <= width) return label;
  return elidedLines(style.font(), label, width, 2);
}

QRectF MobileNavigationBar::glyphRect(int index) const {
  const QRect r = entryRect(index);
  // A second line gets its room from the glyph, which then ends 3 + 28 = 31 below the entry's top
  // instead of 6 + 36 = 42.
  const bool twoLines = shownLabel(index).contains(QLatin1Char('\n'));
  const double side = twoLines ? 28 : 36;
  return {r.center().x() - side / 2, r.top() + (twoLines ? 3.0 : 6.0), side, side};
}

void MobileNavigationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(0, shadowRoom, width(), height() - shadowRoom);
  drawSoftShadow(painter, box, 0, palette::shadow, 10);
  painter.fillRect(box, theme_.colorScheme.surface);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const QRect r = entryRect(i);
    const QRectF glyph = glyphRect(i);
    HalvexIcons::paint(painter, glyph, items_[i].icon, entryColor(i));
    const double top = glyph.bottom() + 2;
    const QString shown = shownLabel(i);
    // QRect::bottom() lies one pixel above the true edge, hence the + 1 in the height.
    drawStyledText(painter, QRectF(r.left() + 2, top, labelWidth(r), r.bottom() + 1 - top),
                   Qt::AlignHCenter | Qt::AlignTop | (shown.contains(QLatin1Char('\n')) ? Qt::TextWordWrap : 0), shown,
                   labelStyle(i));
  }
}

void MobileNavigationBar::mouseReleaseEvent(QMouseEvent* event) {
  if (disabled_ || event->button() != Qt::LeftButton) return;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i)
    if (entryRect(i).contains(event->position().toPoint()) && items_[i].onTap) items_[i].onTap();
}

}  // namespace halvex::ui_library
