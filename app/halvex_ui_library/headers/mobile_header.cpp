/*
 * Paints the mobile top bar and places its parts. The bar is laid out by hand in resizeEvent(),
 * from the right inwards: the right element takes its place first, and the title or logo gets what
 * remains. The title widget works out its font sizes at each paint, so they follow the width it
 * was given.
 */
#include "halvex_ui_library/headers/mobile_header.h"

#include <QPainter>

#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {

HeaderTitle::HeaderTitle(const Theme& theme, QString title, QString overline, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), overline_(std::move(overline)), titleStyle_(theme.textTheme.titleLarge),
      overlineStyle_(theme.textTheme.bodyLarge) {}

double HeaderTitle::fittingSize(const QString& text, const TextStyle& style, double maximum, double width) {
  // Tries sizes in steps of 0.5: from 16, if 15 is too wide and 14.5 fits, the result is 14.5. It
  // stops at 6 even if the text is still too wide.
  double size = maximum;
  while (size > 6 && textWidth(text, style.withSize(size)) > width) size -= 0.5;
  return size;
}

void HeaderTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double half = height() / 2.0;
  drawStyledText(painter, QRectF(0, 0, width(), half), Qt::AlignLeft | Qt::AlignBottom, overline_,
                 overlineStyle_.withSize(overlineSize()));
  drawStyledText(painter, QRectF(0, half, width(), half), Qt::AlignLeft | Qt::AlignTop, title_,
                 titleStyle_.withSize(titleSize()));
}

MobileHeader::MobileHeader(const Theme& theme, QWidget* logo, HeaderTitle* title, QWidget* right, QWidget* parent)
    : QWidget(parent), look_(theme.extension<MobileHeaderTheme>()), logo_(logo), title_(title), right_(right) {
  setObjectName("mobileHeader");
  for (QWidget* w : {logo_, static_cast<QWidget*>(title_), right_})
    if (w) w->setParent(this);
  // left() prefers the title, so resizeEvent() would never place a logo that stayed visible beside
  // it.
  if (title_ && logo_) logo_->hide();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The decorated body takes 56; the other 15 lie below it.
  setFixedHeight(56 + 15);
}

void MobileHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int side = static_cast<int>(width() * 0.05);
  const int bottom = 56 - 12;
  int rightEdge = width() - side;
  if (right_) {
    QSize s = right_->sizeHint();
    // A close button keeps its size; anything else may shrink: to half the width beside a title,
    // to what the logo leaves (a longer translation of its label) beside the logo.
    int room = (width() - 2 * side) / 2;
    // At width 400 the side is 20 and room starts at 180; with a logo 120 wide it grows to 360 -
    // 120 - 8 = 232.
    if (!title_ && logo_) room = std::max(room, width() - 2 * side - std::max(logo_->sizeHint().width(), logo_->minimumWidth()) - 8);
    if (!qobject_cast<HalvexCloseButton*>(right_)) s.setWidth(std::min(s.width(), room));
    right_->setGeometry(rightEdge - s.width(), bottom - s.height(), s.width(), s.height());
    rightEdge -= s.width() + 8;
  }
  if (QWidget* l = left()) {
    const QSize s = l->sizeHint();
    // A title fills all the space left; a logo takes no more than its hint.
    const int w = title_ ? rightEdge - side : std::min(s.width(), rightEdge - side);
    const int h = std::min(s.height(), 56 - 8);
    l->setGeometry(side, bottom - h, std::max(0, w), h);
  }
}

void MobileHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), look_.backgroundColor);
  drawDecoratedBox(painter, QRectF(0, 0, width(), 56), look_.decoration);
}

}  // namespace halvex::ui_library
