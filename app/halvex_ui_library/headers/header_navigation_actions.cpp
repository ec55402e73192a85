/*
 * Fills the desktop and tablet headers with a horizontally scrolling row of navigation entries.
 * Both scroll areas take their look from the theme, swap in its disabled form if needed and pass
 * it to fillRow(), which builds one entry per item. An entry then measures and paints itself and
 * handles its own click; the stacked flag decides whether the glyph stands above the label or
 * beside it.
 */
#include "halvex_ui_library/headers/header_navigation_actions.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/text_utils.h"

namespace halvex::ui_library {
namespace {

constexpr int glyph = 32;

template <class Area>
void fillRow(Area* area, const HeaderNavigationActionsLook& look, std::vector<NavigationBarItem> items, int selected,
             bool disabled, bool stacked, int spacing) {
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Each item is moved into its entry, so the list is not to be read after the loop. An index
  // outside the list, such as -1, selects no entry.
  for (std::size_t i = 0; i < items.size(); ++i)
    layout->addWidget(new HeaderNavigationEntry(look, std::move(items[i]), static_cast<int>(i) == selected, stacked,
                                                disabled, row),
                      0, Qt::AlignVCenter);
  layout->addStretch(1);
  area->setWidget(row);
  // After setWidget, which fills the row with the window colour: the header's own shows through.
  row->setAutoFillBackground(false);
}

}  // namespace

HeaderNavigationEntry::HeaderNavigationEntry(const HeaderNavigationActionsLook& look, NavigationBarItem item, bool selected,
                                             bool stacked, bool disabled, QWidget* parent)
    : QWidget(parent), look_(look), item_(std::move(item)), selected_(selected), stacked_(stacked), disabled_(disabled) {
  if (!disabled_) setCursor(Qt::PointingHandCursor);
}

int HeaderNavigationEntry::labelBoxWidth() const {
  const QStringList words = item_.label.split(QLatin1Char(' '));
  // A one-word label is measured as it is; in that case the minimum of 32 comes from sizeHint().
  if (words.size() < 2) return static_cast<int>(std::ceil(textWidth(item_.label, labelStyle())));
  QString longest;
  // Length here is the number of characters, not the painted width: "My orders list" is measured
  // by "orders".
  for (const QString& w : words)
    if (w.size() >= longest.size()) longest = w;  // of equally long words the last one
  return std::max(32, static_cast<int>(std::ceil(textWidth(longest, labelStyle()))));
}

QString HeaderNavigationEntry::shownLabel() const {
  if (!stacked_ || !item_.label.contains(QLatin1Char(' '))) return item_.label;
  // At most two lines, in the box plus one pixel; sizeHint() counts the line breaks in this result
  // to get the stacked height.
  return elidedLines(labelStyle().font(), item_.label, labelBoxWidth() + 1, 2);
}

QSize HeaderNavigationEntry::sizeHint() const {
  const TextStyle style = labelStyle();
  // A label 40.3 wide rounds up to 41 and gives 16 + 32 + 8 + 41 = 97. paintEvent() takes the same
  // 56 off the left, so keep the two in step.
  if (!stacked_)
    return {16 + glyph + 8 + static_cast<int>(std::ceil(textWidth(item_.label, style))), std::max(glyph, static_cast<int>(textHeight(style)))};
  const int lines = static_cast<int>(shownLabel().count(QLatin1Char('\n'))) + 1;
  return {std::max(glyph, labelBoxWidth()), glyph + static_cast<int>(std::ceil(textHeight(style, lines)))};
}

void HeaderNavigationEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TextStyle style = labelStyle();
  if (stacked_) {
    HalvexIcons::paint(painter, QRectF((width() - glyph) / 2.0, 0, glyph, glyph), item_.icon, iconColor());
    drawStyledText(painter, QRectF(0, glyph, width(), height() - glyph), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   shownLabel(), style);
  } else {
    HalvexIcons::paint(painter, QRectF(16, (height() - glyph) / 2.0, glyph, glyph), item_.icon, iconColor());
    drawStyledText(painter, QRectF(16 + glyph + 8, 0, width() - 16 - glyph - 8, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   item_.label, style);
  }
}

void HeaderNavigationEntry::mouseReleaseEvent(QMouseEvent* event) {
  // An entry without onTap is drawn like the others but ignores the click.
  if (!disabled_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && item_.onTap)
    item_.onTap();
}

DesktopHeaderNavigationActions::DesktopHeaderNavigationActions(const Theme& theme, std::vector<NavigationBarItem> items,
                                                               int selectedIndex, bool disabled, QWidget* parent)
    : QScrollArea(parent) {
  setObjectName("desktopNavigation");
  HeaderNavigationActionsLook look = theme.extension<DesktopHeaderNavigationActionsTheme>();
  // Must come before fillRow(), as each entry copies the look it is given. The flag is passed on
  // as well, to block clicks and the hand cursor.
  if (disabled) look = look.toDisabledTheme();
  // No spacing, since a side-by-side entry brings its own 16 on the left.
  fillRow(this, look, std::move(items), selectedIndex, disabled, false, 0);
}

std::vector<HeaderNavigationEntry*> DesktopHeaderNavigationActions::entries() const {
  std::vector<HeaderNavigationEntry*> found;
  // fillRow() creates the entries in item order as children of the row, and the search returns
  // them in that order.
  for (auto* e : widget()->findChildren<HeaderNavigationEntry*>()) found.push_back(e);
  return found;
}

TabletHeaderNavigationActions::TabletHeaderNavigationActions(const Theme& theme, std::vector<NavigationBarItem> items,
                                                             int selectedIndex, bool disabled, QWidget* parent)
    : QScrollArea(parent) {
  setObjectName("tabletNavigation");
  HeaderNavigationActionsLook look = theme.extension<TabletHeaderNavigationActionsTheme>();
  if (disabled) look = look.toDisabledTheme();
  fillRow(this, look, std::move(items), selectedIndex, disabled, true, 32);
}

std::vector<HeaderNavigationEntry*> TabletHeaderNavigationActions::entries() const {
  std::vector<HeaderNavigationEntry*> found;
  for (auto* e : widget()->findChildren<HeaderNavigationEntry*>()) found.push_back(e);
  return found;
}

}  // namespace halvex::ui_library
