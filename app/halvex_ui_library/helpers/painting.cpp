/*
 * Draws the text, shadows, boxes and outlines that widgets share, and measures text in the same
 * styles. Functions that change the painter's pen, brush or hints save and restore it, so callers
 * get it back as it was. Filled boxes and underlines both take their shape from roundedPath, and a
 * decorated box lays its shadow before its fill.
 */
#include "halvex_ui_library/helpers/painting.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QTextLayout>

#include "halvex_ui_library/helpers/text_utils.h"

namespace halvex::ui_library {

void drawStyledText(QPainter& painter, const QRectF& area, int flags, const QString& text, const TextStyle& style) {
  painter.save();
  const QFont font = style.font();
  painter.setFont(font);
  painter.setPen(style.resolvedColor());
  if (flags & Qt::TextWordWrap) {
    painter.drawText(area, flags, text);
  } else {
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, area.width());
    painter.drawText(area, flags | Qt::TextSingleLine, shown);
  }
  painter.restore();
}

double textWidth(const QString& text, const TextStyle& style) {
  return QFontMetricsF(style.font()).horizontalAdvance(text);
}

double textHeight(const TextStyle& style, int lines) {
  // The taller of the font and the style's line height counts: 18 against 24 gives 48 for two
  // lines.
  return std::max(QFontMetricsF(style.font()).height(), style.lineHeightPixels()) * lines;
}

double wrappedTextHeight(const QString& text, const TextStyle& style, double width, int maxLines) {
  if (width <= 0) return textHeight(style);
  const QFontMetricsF metrics(style.font());
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
  const double lineHeight = metrics.lineSpacing();
  // Wrapped bounds 60 high at a spacing of 20 make 3 lines, and a maxLines of 2 cuts the result to
  // 40. Empty text still takes one line.
  int lines = std::max(1, static_cast<int>(std::lround(bounds.height() / lineHeight)));
  if (maxLines > 0) lines = std::min(lines, maxLines);
  return lines * lineHeight;
}

void drawSoftShadow(QPainter& painter, const QRectF& box, double radius, const QColor& color, double blur,
                    QPointF offset) {
  if (color.alpha() == 0 || blur <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const int rings = std::max(1, static_cast<int>(blur / 2));
  // Rings go from the widest inwards and overlap, so the colour builds up towards the box. A blur
  // of 15 gives 7 rings, from 7.5 out with 2/49 of the colour's alpha to about 1.1 out with 2/7.
  for (int i = rings; i >= 1; --i) {
    const double spread = blur * i / rings / 2;
    QColor c = color;
    c.setAlphaF(color.alphaF() * (1.0 - double(i - 1) / rings) / rings * 2);
    painter.setBrush(c);
    painter.drawRoundedRect(box.translated(offset).adjusted(-spread, -spread, spread, spread), radius + spread,
                            radius + spread);
  }
  painter.restore();
}

// Each curve uses the box's corner as its control point, so it meets both sides smoothly, and a
// radius of 0 leaves a square corner. Radii are not limited here: keep them within half the width.
QPainterPath roundedPath(const QRectF& r, double top, double bottom) {
  QPainterPath path;
  path.moveTo(r.left() + top, r.top());
  path.lineTo(r.right() - top, r.top());
  path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
  path.lineTo(r.right(), r.bottom() - bottom);
  path.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
  path.lineTo(r.left() + bottom, r.bottom());
  path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
  path.lineTo(r.left(), r.top() + top);
  path.quadTo(r.left(), r.top(), r.left() + top, r.top());
  path.closeSubpath();
  return path;
}

void drawDecoratedBox(QPainter& painter, const QRectF& box, const BoxDecoration& d) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawSoftShadow(painter, box, d.radius, d.shadowColor, d.shadowBlur);
  // A negative topRadius means that the top corners share the common radius.
  const double top = d.topRadius >= 0 ? d.topRadius : d.radius;
  const QPainterPath path = roundedPath(box, top, d.radius);
  if (!d.gradientColors.empty()) {
    // Fractional offsets: -1 is the left edge, 1 the right edge of the box.
    const double x0 = box.left() + (d.gradientBeginX + 1) / 2 * box.width();
    const double x1 = box.left() + (d.gradientEndX + 1) / 2 * box.width();
    QLinearGradient gradient(x0, 0, x1, 0);
    // Colours and stops pair up by index; extra entries in the longer list are ignored.
    for (std::size_t i = 0; i < d.gradientColors.size() && i < d.gradientStops.size(); ++i)
      gradient.setColorAt(d.gradientStops[i], d.gradientColors[i]);
    painter.fillPath(path, gradient);
  } else {
    painter.fillPath(path, d.color);
  }
  painter.restore();
}

void drawDashedRoundedRect(QPainter& painter, const QRectF& box, double radius, const QColor& color, double width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, width);
  // Qt counts dashes in pen widths, so dividing keeps them 3 long at any thickness: at width 2,
  // 1.5 pen widths are 3. The width must not be 0.
  pen.setDashPattern({3.0 / width, 3.0 / width});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so half its width is taken off to keep it inside the box.
  const double inset = width / 2;
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
  painter.restore();
}

void drawUnderlineBorder(QPainter& painter, const QRectF& field, double topRadius, const QColor& color, double width) {
  QPainterPath band;
  band.addRect(QRectF(field.left(), field.bottom() - width, field.width(), width));
  // Cutting the band to the field's shape keeps a thick line within the rounded corners of a very
  // low field.
  painter.fillPath(roundedPath(field, topRadius, 0).intersected(band), color);
}

}  // namespace halvex::ui_library
