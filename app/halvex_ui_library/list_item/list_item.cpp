/*
 * Builds a row once, in the constructor, from whichever parts the options supply; later only the
 * hover fill and the place of a whole trailing text change. The lengths of the texts pick a split,
 * which becomes the stretch factors of the main and trailing areas. On a resize the row decides
 * whether a whole trailing text stays at the right or goes under the title, by swapping the
 * visibility of two labels made up front. The row itself paints just the card and the hover fill;
 * its child widgets draw the contents.
 */
#include "halvex_ui_library/list_item/list_item.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"

namespace halvex::ui_library {
namespace {
constexpr int cardInset = 4;  // room for the card's shadow
}

ListItemSplit listItemSplit(int titleLength, int trailingLength) {
  // Lengths are in characters, not pixels: 20 and 16 share the row equally, 5 and 10 give the
  // trailing text the free width, 15 and 15 fall through to main.
  if (titleLength > 15 && trailingLength > 15) return ListItemSplit::equal;
  if (titleLength < trailingLength) return ListItemSplit::trailing;
  return ListItemSplit::main;
}

QWidget* applyIconTreatment(QWidget* element) {
  // A null element, an icon with its own colour and other kinds of widget pass through unchanged.
  if (auto* icon = qobject_cast<HalvexIcon*>(element); icon && !icon->color()) icon->setIconSize(36);
  return element;
}

ListItem::ListItem(const Theme& theme, ListItemOptions options, QWidget* parent)
    : QWidget(parent), theme_(theme), options_(std::move(options)) {
  setAttribute(Qt::WA_Hover);
  setCursor(options_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const ListItemThemeExtension look = theme.extension<ListItemThemeExtension>();
  auto* row = new QHBoxLayout(this);
  QMargins padding = options_.padding.value_or(QMargins(16, 12, 16, 12));
  // The card is painted cardInset inside the widget, so the contents move in by that and 2 more:
  // the default left margin of 16 becomes 22.
  if (options_.position == ListItemPosition::standalone)
    padding += QMargins(cardInset + 2, cardInset + 2, cardInset + 2, cardInset + 2);
  row->setContentsMargins(padding);
  row->setSpacing(0);
  if (options_.leading) {
    row->addWidget(applyIconTreatment(options_.leading), 0, Qt::AlignVCenter);
  }
  // Worked out before main_ exists, because the gap after the leading element must enter the row
  // ahead of it.
  const bool hasMain = options_.custom ? options_.customMain != nullptr : options_.title.has_value();
  if (options_.leading && hasMain) row->addSpacing(8);

  if (options_.custom) {
    main_ = options_.customMain;
  } else if (options_.title) {
    main_ = new QWidget(this);
    auto* column = new QVBoxLayout(main_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(0);
    // An empty subtitle does not cost the title its second line, although it still gets a label
    // below.
    const bool subtitleShown = options_.subtitle && !options_.subtitle->isEmpty();
    title_ = new StyledText(*options_.title, options_.titleStyle.value_or(look.titleStyle), subtitleShown ? 1 : 2,
                            Qt::AlignLeft | Qt::AlignVCenter, main_);
    titleLine->addWidget(title_, 1);
    if (options_.afterTitle) titleLine->addWidget(options_.afterTitle);
    column->addLayout(titleLine);
    if (options_.subtitle) column->addWidget(new StyledText(*options_.subtitle, look.textStyle, 1, Qt::AlignLeft, main_));
    // The second copy of the trailing text is made only when that text is alone in its area; with
    // a hint, an icon or an element before it the row never stacks.
    if (options_.trailingTextWhole && options_.trailingText && !options_.trailingHint && !options_.beforeTrailingText &&
        !options_.trailingIcon) {
      underTitle_ = new StyledText(*options_.trailingText, options_.trailingTextStyle.value_or(look.textStyle), 1,
                                   Qt::AlignLeft | Qt::AlignVCenter, main_);
      underTitle_->hide();
      column->addWidget(underTitle_);
    }
  }
  // A hint alone makes no trailing area: it is shown only beneath a trailing text.
  const bool hasTrailingParts = options_.trailingText || options_.beforeTrailingText || options_.trailingIcon;
  // Custom rows leave title_, trailing_ and underTitle_ null, so the text accessors return null
  // and resizing moves nothing.
  if (options_.custom) {
    trailingArea_ = options_.customTrailing;
  } else if (hasTrailingParts) {
    trailingArea_ = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailingArea_);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(0);
    // Pushes the parts to the right edge when the area is wider than they are.
    trailingRow->addStretch(1);
    if (options_.beforeTrailingText) trailingRow->addWidget(applyIconTreatment(options_.beforeTrailingText));
    if (options_.trailingText) {
      trailing_ = new StyledText(*options_.trailingText, options_.trailingTextStyle.value_or(look.textStyle),
                                 options_.trailingTextWhole ? 1 : 2, Qt::AlignRight | Qt::AlignVCenter, trailingArea_);
      if (options_.trailingHint) {
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(trailing_, 0, Qt::AlignRight);
        trailingHint_ = new StyledText(*options_.trailingHint, options_.trailingHintStyle.value_or(look.textStyle), 2,
                                       Qt::AlignRight | Qt::AlignVCenter, trailingArea_);
        texts->addWidget(trailingHint_, 0, Qt::AlignRight);
        trailingRow->addLayout(texts, 0);
      } else {
        trailingRow->addWidget(trailing_, 0);
      }
    }
    if (options_.trailingIcon) {
      if (options_.beforeTrailingText || options_.trailingText) trailingRow->addSpacing(8);
      trailingRow->addWidget(applyIconTreatment(options_.trailingIcon));
    }
  }
  const ListItemSplit s = split();
  if (main_) {
    main_->setParent(this);
    row->addWidget(main_, s == ListItemSplit::trailing ? 0 : 1);
  }
  if ((options_.leading || main_) && trailingArea_) row->addSpacing(8);
  if (trailingArea_) {
    trailingArea_->setParent(this);
    row->addWidget(trailingArea_, s == ListItemSplit::main ? 0 : 1);
  }
  // With neither area present, the stretch takes the free width and keeps a lone leading element
  // at the left.
  if (!main_ && !trailingArea_) row->addStretch(1);
  // The area that does not stretch keeps its natural width.
  if (s == ListItemSplit::main && trailingArea_) trailingArea_->setMinimumWidth(trailingArea_->sizeHint().width());
  if (s == ListItemSplit::trailing && main_) main_->setMinimumWidth(main_->sizeHint().width());
  // A standalone row adds 2 * (4 + 2) = 12 for its inset, so its minimum is 72 where a row in a
  // list has 60.
  if (options_.minimumHeight) setMinimumHeight(60 + (options_.position == ListItemPosition::standalone ? 2 * (cardInset + 2) : 0));
}

ListItemSplit ListItem::split() const {
  // A whole text overrides the comparison of lengths: a title of 5 and a text of 10 would
  // otherwise give the free width to the trailing area.
  if (options_.trailingTextWhole && options_.trailingText) return ListItemSplit::main;
  // A missing text counts as 0, so a row with neither text gets main.
  return listItemSplit(options_.title ? static_cast<int>(options_.title->size()) : 0,
                       options_.trailingText ? static_cast<int>(options_.trailingText->size()) : 0);
}

std::optional<std::pair<QColor, double>> ListItem::frame() const {
  // The type shows only on standalone rows; inside a list it has no effect on the frame.
  if (options_.position != ListItemPosition::standalone) return std::nullopt;
  switch (options_.type) {
    case ListItemType::regular: return std::make_pair(theme_.card.borderColor, theme_.card.borderWidth);
    case ListItemType::primary: return std::make_pair(cardTypeColor(theme_, HalvexCardType::primary), 2.0);
    case ListItemType::secondary: return std::make_pair(cardTypeColor(theme_, HalvexCardType::secondary), 2.0);
    case ListItemType::info: return std::make_pair(cardTypeColor(theme_, HalvexCardType::info), 2.0);
    case ListItemType::success: return std::make_pair(cardTypeColor(theme_, HalvexCardType::success), 2.0);
    case ListItemType::warning: return std::make_pair(cardTypeColor(theme_, HalvexCardType::warning), 2.0);
    case ListItemType::error: return std::make_pair(cardTypeColor(theme_, HalvexCardType::error), 2.0);
  }
  // Reached only with a value outside the enumeration.
  return std::nullopt;
}

void ListItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRectF area = rect();
  // The area shrinks together with the frame, so the hover fill below covers the card and not the
  // room left for its shadow.
  if (auto f = frame()) {
    area = area.adjusted(cardInset, cardInset, -cardInset, -cardInset);
    paintCard(painter, area, theme_, f->first, f->second);
  }
  if (hovered_) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme_.hoverColor);
    // Matches the card's corners; rows inside a list are filled square.
    const double r = frame() ? theme_.card.radius : 0;
    painter.drawRoundedRect(area, r, r);
  }
}

void ListItem::enterEvent(QEnterEvent* event) {
  // Rows without a tap handler show no hover fill.
  if (options_.onTap) {
    hovered_ = true;
    update();
  }
  QWidget::enterEvent(event);
}

void ListItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void ListItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeWholeTrailingText();
}

void ListItem::placeWholeTrailingText() {
  // underTitle_ is made only in rows that also get trailing_, so this check covers the use of
  // trailing_ below too.
  if (!underTitle_ || !trailingArea_ || !title_) return;
  // Decided by the row's width alone, so that moving the text does not decide it again.
  const QMargins margins = layout()->contentsMargins();
  // What is left for the title: a row of 320 with margins of 16 and a trailing text of 100 has 320
  // - 16 - 16 - 8 - 100 = 180. A leading element of 36 takes another 44, leaving 136.
  int room = width() - margins.left() - margins.right() - 8 - trailing_->sizeHint().width();
  if (options_.leading) room -= options_.leading->sizeHint().width() + 8;
  const bool stack = title_->isElidedAt(room);
  // Visibility and layout are touched only when the answer changes, not on every resize.
  if (stack == stacked_) return;
  stacked_ = stack;
  trailingArea_->setVisible(!stack);
  underTitle_->setVisible(stack);
  // Laid out again now, not on the next turn: the row is never drawn with its title cut first.
  layout()->activate();
}

void ListItem::mouseReleaseEvent(QMouseEvent* event) {
  // The release must land on the row, so dragging off it before letting go cancels the tap.
  if (event->button() == Qt::LeftButton && options_.onTap && rect().contains(event->position().toPoint())) options_.onTap();
}

}  // namespace halvex::ui_library
