/*
 * Shows a text under an optional title, both wrapped to the widget's width. The layout asks
 * heightForWidth() for the height, and paintEvent() repeats the same measurements to place the
 * text.
 */
#include "halvex_ui_library/layouts/halvex_paragraph.h"

#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {

HalvexParagraph::HalvexParagraph(const Theme& theme, std::optional<QString> title, QString text, QWidget* parent)
    : QWidget(parent), look_(theme.extension<ParagraphTheme>()), title_(std::move(title)), text_(std::move(text)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int HalvexParagraph::heightForWidth(int width) const {
  double h = wrappedTextHeight(text_, look_.textStyle, width);
  // The gap of 12 counts only with a title and must match the one in paintEvent(), or the text
  // gets too little or too much room.
  if (title_) h += wrappedTextHeight(*title_, look_.titleStyle, width) + 12;
  // Rounded up so that the last line is not cut: 72.2 gives 73.
  return static_cast<int>(std::ceil(h));
}

void HalvexParagraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  double y = 0;
  if (title_) {
    const double h = wrappedTextHeight(*title_, look_.titleStyle, width());
    drawStyledText(painter, QRectF(0, y, width(), h), Qt::AlignLeft | Qt::TextWordWrap, *title_, look_.titleStyle);
    y += h + 12;
  }
  drawStyledText(painter, QRectF(0, y, width(), height() - y), Qt::AlignLeft | Qt::TextWordWrap, text_, look_.textStyle);
}

}  // namespace halvex::ui_library
