#include "halvex_ui_library/dropdown/options_list.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/text_utils.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"

namespace halvex::ui_library {
namespace {

// The opened menu: white, rounded, inset by the menu offset on both sides.
class OptionsPanel : public QWidget {
public:
  OptionsPanel(const OptionsListTheme& look, QWidget* parent) : QWidget(parent), look_(look) {
    setObjectName("optionsPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(static_cast<int>(look_.menuOffsetX), static_cast<int>(look_.menuOffsetY),
                               static_cast<int>(look_.menuOffsetX), 0);
    column->setSpacing(0);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(look_.menuOffsetX, look_.menuOffsetY, -look_.menuOffsetX, 0);
    drawSoftShadow(painter, box, look_.menuBorderRadius, palette::shadow, 2.0 * look_.menuElevation + 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.menuColor);
    painter.drawRoundedRect(box, look_.menuBorderRadius, look_.menuBorderRadius);
  }

private:
  OptionsListTheme look_;
};

}  // namespace

OptionsListEntry::OptionsListEntry(const OptionsListTheme& look, OptionsListItem item, bool current,
                                   std::function<void()> onChosen, QWidget* parent)
    : QWidget(parent), look_(look), item_(std::move(item)), current_(current), onChosen_(std::move(onChosen)) {
  setFixedHeight(static_cast<int>(look_.itemHeight));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

TextStyle OptionsListEntry::textStyle() const {
  if (hovered_) return look_.hoveredTextStyle;
  return current_ ? look_.selectedTextStyle : look_.textStyle;
}

QString OptionsListEntry::shownText() const {
  return elidedLines(textStyle().font(), item_.text, std::max(1, width() - 32), 2);
}

void OptionsListEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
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
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onChosen_();
}

OptionsList::OptionsList(const Theme& theme, std::vector<OptionsListItem> items, QString title, QString value,
                         std::function<void(const OptionsListItem&)> onChanged, OptionsListOptions options,
                         QWidget* parent)
    : QWidget(parent), theme_(theme), look_(theme.extension<OptionsListTheme>()), items_(std::move(items)),
      title_(std::move(title)), value_(std::move(value)), onChanged_(std::move(onChanged)), options_(std::move(options)) {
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
  row.onTap = [this] {
    if (!open_) toggleExpansion();
  };
  row_ = new ListItem(theme, row, this);
  row_->setObjectName("galleryTarget");
  panel_ = new OptionsPanel(look_, this);
  panel_->hide();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(row_);
  column->addWidget(panel_);
  rebuildPanel();
}

QString OptionsList::valueText() const { return options_.selectedOption ? options_.selectedOption->text : value_; }

TextStyle OptionsList::valueStyle() const {
  TextStyle style = options_.highlightNewSelection && options_.isValueUpdated ? look_.selectedTextStyle : look_.textStyle;
  if (options_.optionColor) style = style.withColor(*options_.optionColor);
  return style;
}

std::vector<OptionsListEntry*> OptionsList::entries() const {
  std::vector<OptionsListEntry*> found;
  for (auto* e : panel_->findChildren<OptionsListEntry*>(Qt::FindDirectChildrenOnly)) found.push_back(e);
  return found;
}

void OptionsList::rebuildPanel() {
  for (auto* e : entries()) e->deleteLater();
  std::optional<int> currentIndex;
  if (options_.selectedOption) currentIndex = options_.selectedOption->index;
  for (const OptionsListItem& item : items_) {
    auto* entry = new OptionsListEntry(look_, item, currentIndex && item.index == *currentIndex,
                                       [this, item] { handleSelection(item); }, panel_);
    panel_->layout()->addWidget(entry);
  }
}

void OptionsList::toggleExpansion() {
  open_ = !open_;
  panel_->setVisible(open_);
  chevron_->setIcon(open_ ? HalvexIcons::upArrow : HalvexIcons::downArrow);
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  updateGeometry();
  adjustSize();
}

void OptionsList::handleSelection(const OptionsListItem& item) {
  if (open_) toggleExpansion();
  if (onChanged_) onChanged_(item);
}

}  // namespace halvex::ui_library
