/*
 * Shows a row with a title and a value, and on a tap a panel of entries over the window. Each
 * opening and closing runs through toggleExpansion, which flips open_, calls open() or close() and
 * turns the chevron. open() builds a new layer, panel and entries from items_ each time; a tapped
 * entry leads to handleSelection, which closes the panel and then reports the item. The value in
 * the row is not changed by a choice. The layer does not belong to the list, so its callbacks
 * check through a QPointer that the list still exists.
 */
#include "halvex_ui_library/dropdown/options_list.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/text_utils.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/dismiss_layer.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"

namespace halvex::ui_library {
namespace {
constexpr int kWindowMargin = 8;  // the panel keeps this much of the window's edge free
constexpr int kMinimumEntriesBelow = 3;  // fewer fit below the row: open above when there is more room
// Entries look for the panel among their ancestors by this name, so the name set and the name
// searched must stay the same.
constexpr const char* kPanelName = "optionsPanel";

// The opened panel: white, rounded, its entries in a column that scrolls when the window is
// lower than the list.
class OptionsPanel : public QWidget {
public:
  OptionsPanel(const OptionsListTheme& look, QWidget* parent) : QWidget(parent), look_(look) {
    setObjectName(kPanelName);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setObjectName("optionsPanelEntries");
    auto* entries = new QVBoxLayout(column_);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    scroll_->setWidget(column_);
    // Must come after setWidget, which turns the automatic background of its widget on.
    column_->setAutoFillBackground(false);  // the panel's white, rounded, shows through
    frame->addWidget(scroll_);
  }
  void add(OptionsListEntry* entry) { column_->layout()->addWidget(entry); }
  // Counted rather than measured, so it is right before any layout has run: 5 entries of 60 give
  // 300. This relies on the fixed entry height and on the spacing of 0.
  int contentHeight() const { return column_->layout()->count() * static_cast<int>(look_.itemHeight); }
  QScrollArea* scroll() const { return scroll_; }
  QWidget* column() const { return column_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.menuColor);
    painter.drawRoundedRect(QRectF(rect()), look_.menuBorderRadius, look_.menuBorderRadius);
  }
  // The scroll bar of a long list keeps inside the rounded corners too.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), look_.menuBorderRadius, look_.menuBorderRadius);
    // Rounding in paintEvent shapes only the panel's own white; the mask also cuts its children.
    // It depends on the size and is made anew at each resize.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
  }

private:
  OptionsListTheme look_;
  QScrollArea* scroll_;
  QWidget* column_;
};

// The layer over the window while the panel is open: it places the panel by the row and draws
// its shadow; a click beside it (on the row too) or Escape closes it without a choice.
class OptionsPanelLayer : public DismissLayer {
public:
  // The row's place is passed as a function, not a rectangle, so that each place() asks where the
  // row is now.
  OptionsPanelLayer(const OptionsListTheme& look, std::function<QRect()> rowInWindow, std::function<void()> onDismiss)
      : DismissLayer(std::move(onDismiss)), look_(look), rowInWindow_(std::move(rowInWindow)) {
    setObjectName("optionsPanelLayer");
    panel_ = new OptionsPanel(look_, this);
    setCard(panel_);
  }
  OptionsPanel* panel() const { return panel_; }

  // Below the row, inset by the menu offset on both sides; above it only when far more room is there.
  void place() {
    const QRect row = rowInWindow_();
    const int wanted = panel_->contentHeight();
    // QRect::bottom() is the last line inside the row, hence the + 1 for the first free one.
    const int below = height() - kWindowMargin - (row.bottom() + 1 + static_cast<int>(look_.menuOffsetY));
    const int above = row.top() - kWindowMargin;
    const int enough = std::min(wanted, kMinimumEntriesBelow * static_cast<int>(look_.itemHeight));
    // In a layer 600 high, with a row from 480 to 540, no vertical offset and 5 entries of 60,
    // below is 52, above is 472 and enough is 180: the panel opens above, 300 high, at y = 180.
    // With 180 or more below it stays below and scrolls, however much room is above.
    const bool opensAbove = below < enough && above > below;
    // At least one entry stays visible even where the room is smaller; an empty list gives a
    // height of 0.
    const int panelHeight = std::max(std::min(wanted, static_cast<int>(look_.itemHeight)),
                                     std::min(wanted, opensAbove ? above : below));
    const int x = row.left() + static_cast<int>(look_.menuOffsetX);
    const int width = std::max(0, row.width() - 2 * static_cast<int>(look_.menuOffsetX));
    const int y = opensAbove ? row.top() - panelHeight : row.bottom() + 1 + static_cast<int>(look_.menuOffsetY);
    panel_->setGeometry(x, y, width, panelHeight);
    // The shadow is painted by the layer around the panel, so moving the panel alone would leave
    // the old one standing.
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSoftShadow(painter, QRectF(panel_->geometry()), look_.menuBorderRadius, palette::shadow,
                   2.0 * look_.menuElevation + 2);
  }
  // A new height changes the room around the row, so an open panel may shrink or change sides.
  void resizeEvent(QResizeEvent* event) override {
    DismissLayer::resizeEvent(event);
    place();
  }

private:
  OptionsListTheme look_;
  std::function<QRect()> rowInWindow_;
  OptionsPanel* panel_;
};

}  // namespace

// Whether the entry is current is fixed for its life, as each opening creates new entries.
// onChosen is called without a test and must be set.
OptionsListEntry::OptionsListEntry(const OptionsListTheme& look, OptionsListItem item, bool current,
                                   std::function<void()> onChosen, QWidget* parent)
    : QWidget(parent), look_(look), item_(std::move(item)), current_(current), onChosen_(std::move(onChosen)) {
  setFixedHeight(static_cast<int>(look_.itemHeight));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

// Hovering goes before being current.
TextStyle OptionsListEntry::textStyle() const {
  if (hovered_) return look_.hoveredTextStyle;
  return current_ ? look_.selectedTextStyle : look_.textStyle;
}

QString OptionsListEntry::shownText() const {
  // 16 are kept free on each side, as in paintEvent; the 1 keeps the width positive in a very
  // narrow panel. The font is that of the present state, so hovering may move the cut.
  return elidedLines(textStyle().font(), item_.text, std::max(1, width() - 32), 2);
}

void OptionsListEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The hover band follows the panel's rounded corners.
  painter.setRenderHint(QPainter::Antialiasing);
  // The panel is not the direct parent: the column and the scroll area's viewport lie between, so
  // the search climbs.
  for (QWidget* up = parentWidget(); up; up = up->parentWidget())
    if (up->objectName() == QLatin1String(kPanelName)) clipToRoundedAncestor(painter, this, up, look_.menuBorderRadius);
  if (hovered_) painter.fillRect(rect(), look_.hoverColor);
  drawStyledText(painter, QRectF(16, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                 shownText(), textStyle());
}

void OptionsListEntry::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void OptionsListEntry::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void OptionsListEntry::mouseReleaseEvent(QMouseEvent* event) {
  // Nothing may touch the entry after onChosen_, which closes the panel it lies in.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onChosen_();
}

OptionsList::OptionsList(const Theme& theme, std::vector<OptionsListItem> items, QString title, QString value,
                         std::function<void(const OptionsListItem&)> onChanged, OptionsListOptions options,
                         QWidget* parent)
    : QWidget(parent), theme_(theme), look_(theme.extension<OptionsListTheme>()), items_(std::move(items)),
      title_(std::move(title)), value_(std::move(value)), onChanged_(std::move(onChanged)), options_(std::move(options)) {
  // Positions replace the indexes given: an item passed first with index 7 becomes 0.
  // selectedOption is matched by index, so it has to use the same numbering.
  if (!options_.suppressAssigningNewIndex)
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i].index = static_cast<int>(i);
  chevron_ = new HalvexIcon(HalvexIcons::downArrow, look_.iconSize, look_.iconColor);
  ListItemOptions row;
  row.leading = options_.menuLeading;
  row.title = title_;
  row.afterTitle = options_.tooltip;
  row.beforeTrailingText = options_.trailingLeftIcon;
  row.trailingText = valueText();
  row.trailingTextStyle = valueStyle();
  row.trailingIcon = chevron_;
  row.onTap = [this] { toggleExpansion(); };
  row_ = new ListItem(theme, row, this);
  row_->setObjectName("galleryTarget");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(row_);
}

OptionsList::~OptionsList() {
  // The panel lives in the window, not in the list: it goes with it.
  if (overlay_) overlay_->remove();
}

QString OptionsList::valueText() const { return options_.selectedOption ? options_.selectedOption->text : value_; }

// The highlight needs both flags; optionColor replaces the colour in either case.
TextStyle OptionsList::valueStyle() const {
  TextStyle style = options_.highlightNewSelection && options_.isValueUpdated ? look_.selectedTextStyle : look_.textStyle;
  if (options_.optionColor) style = style.withColor(*options_.optionColor);
  return style;
}

QWidget* OptionsList::layer() const { return open_ && overlay_ ? overlay_->entry() : nullptr; }

QWidget* OptionsList::panel() const {
  // The cast holds because open() is the one place that fills overlay_, with an OptionsPanelLayer.
  auto* shown = static_cast<OptionsPanelLayer*>(layer());
  return shown ? shown->panel() : nullptr;
}

std::vector<OptionsListEntry*> OptionsList::entries() const {
  std::vector<OptionsListEntry*> found;
  if (auto* shown = static_cast<OptionsPanelLayer*>(layer()))
    for (auto* e : shown->panel()->column()->findChildren<OptionsListEntry*>(Qt::FindDirectChildrenOnly))
      found.push_back(e);
  return found;
}

void OptionsList::open() {
  if (options_.itemsOnOpen) {
    items_ = options_.itemsOnOpen();
    if (!options_.suppressAssigningNewIndex)
      for (std::size_t i = 0; i < items_.size(); ++i) items_[i].index = static_cast<int>(i);
  }
  if (!overlay_) overlay_ = std::make_unique<HalvexOverlay>(this);
  // Callbacks of the layer may come after the list is gone (it is deleted later).
  QPointer<OptionsList> self(this);
  auto* shown = new OptionsPanelLayer(
      look_,
      [self] {
        // The rectangle is in window coordinates and place() uses it as the layer's own, so the
        // layer has to start at the window's origin.
        if (!self) return QRect();
        return QRect(self->row_->mapTo(self->window(), QPoint(0, 0)), self->row_->size());
      },
      [self] {
        // Closing goes through toggleExpansion to keep open_ and the chevron in step. Without the
        // test of open_, a dismissal that comes after closing would open the list again.
        if (self && self->open_) self->toggleExpansion();
      });
  const OptionsListItem* current = nullptr;
  if (options_.selectedOption) {
    current = &*options_.selectedOption;
    // Compared by index, not text: an item renamed by itemsOnOpen is still marked. If no item has
    // the index, none is marked.
    for (const OptionsListItem& item : items_)
      if (item.index == options_.selectedOption->index) {
        current = &item;
        break;
      }
  }
  // Each callback holds its own copy of the item, since items_ may be replaced at a later opening.
  for (const OptionsListItem& item : items_)
    shown->panel()->add(new OptionsListEntry(look_, item, current && item.index == current->index, [self, item] {
      if (self) self->handleSelection(item);
    }));
  overlay_->show(shown);
  // Comes after the entries are added, because the height is their count.
  shown->place();
  shown->setFocus(Qt::PopupFocusReason);
}

void OptionsList::close() {
  // Qt hands the focus of a widget being hidden to the next one in the tab order, so it is given
  // up first.
  if (QWidget* shown = overlay_ ? overlay_->entry() : nullptr) shown->clearFocus();
  if (overlay_) overlay_->remove();
}

void OptionsList::toggleExpansion() {
  // Flipped before open() and close(), because layer() and the dismiss callback go by it.
  open_ = !open_;
  // A fresh focus: no field of the screen keeps the keyboard while the list opens or closes.
  if (QWidget* focused = QApplication::focusWidget(); focused && window()->isAncestorOf(focused)) focused->clearFocus();
  if (open_) open();
  else close();
  chevron_->setIcon(open_ ? HalvexIcons::upArrow : HalvexIcons::downArrow);
}

void OptionsList::handleSelection(const OptionsListItem& item) {
  // The panel is closed before the choice is reported, so onChanged_ finds the list shut and may
  // open it again.
  if (open_) toggleExpansion();
  if (onChanged_) onChanged_(item);
}

void OptionsList::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The panel lies in the window and would stay on screen after its row is gone.
  if (open_) toggleExpansion();
}

}  // namespace halvex::ui_library
