/*
 * Draws a styled text that shortens itself to the widget's size. What is painted and what counts
 * as elided both come from shownAt, while the size hints measure the full text, so a layout can
 * give it enough room.
 */
#include "halvex_ui_library/helpers/styled_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/text_utils.h"

namespace halvex::ui_library {

StyledText::StyledText(QString text, TextStyle style, int maxLines, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), maxLines_(maxLines), alignment_(alignment) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Height depends on width only when the text may wrap.
  policy.setHeightForWidth(maxLines_ != 1);
  setSizePolicy(policy);
}

void StyledText::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

void StyledText::setStyle(const TextStyle& style) {
  style_ = style;
  updateGeometry();
  update();
}

namespace {
QString shownAt(const QString& text, const TextStyle& style, int maxLines, int width) {
  const QFont font = style.font();
  if (maxLines == 1) return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
  // elidedLines returns nothing for 0 lines, so "no limit" becomes a large count.
  return elidedLines(font, text, std::max(1, width), maxLines == 0 ? 10000 : maxLines);
}
}  // namespace

QString StyledText::shownText() const { return shownAt(text_, style_, maxLines_, width()); }

bool StyledText::isElided() const { return isElidedAt(width()); }

bool StyledText::isElidedAt(int width) const {
  // Looks for an ellipsis that the text itself lacks; a text that already has one never counts as
  // elided.
  return shownAt(text_, style_, maxLines_, width).contains(QChar(0x2026)) && !text_.contains(QChar(0x2026));
}

QSize StyledText::sizeHint() const {
  // Rounded up, since 99.4 cut to 99 would elide a text that fits.
  const int w = static_cast<int>(std::ceil(textWidth(text_, style_)));
  return {w, maxLines_ == 1 ? static_cast<int>(std::ceil(textHeight(style_))) : heightForWidth(std::max(1, w))};
}

// Zero width lets a layout squeeze the text, which then elides, but one line's height remains.
QSize StyledText::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(textHeight(style_)))}; }

int StyledText::heightForWidth(int width) const {
  if (maxLines_ == 1) return static_cast<int>(std::ceil(textHeight(style_)));
  return static_cast<int>(std::ceil(wrappedTextHeight(text_, style_, width, maxLines_)));
}

void StyledText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The shown text already holds its line breaks; the wrap flag makes drawStyledText keep them
  // instead of forcing one line.
  const int flags = static_cast<int>(alignment_) | (maxLines_ == 1 ? 0 : Qt::TextWordWrap);
  drawStyledText(painter, QRectF(rect()), flags, shownText(), style_);
}

}  // namespace halvex::ui_library
