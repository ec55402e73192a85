/*
 * Measures and paints one line of advice in the theme's recommendation style.
 */
#include "halvex_ui_library/form/input_recommendation.h"

#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {

InputRecommendation::InputRecommendation(const Theme& theme, QString text, QWidget* parent)
    : QWidget(parent), style_(theme.extension<InputFieldTheme>().recommendationStyle), text_(std::move(text)) {}

QSize InputRecommendation::sizeHint() const {
  // Rounded up so that a fractional text size is not cut off. The 16 added here is taken off again
  // in paintEvent(), which leaves it empty below the text.
  return {static_cast<int>(std::ceil(textWidth(text_, style_))), static_cast<int>(std::ceil(textHeight(style_))) + 16};
}

void InputRecommendation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawStyledText(painter, QRectF(0, 0, width(), height() - 16), Qt::AlignLeft | Qt::AlignVCenter, text_, style_);
}

}  // namespace halvex::ui_library
