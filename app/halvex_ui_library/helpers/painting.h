#pragma once
#include <QPainter>
#include <QRectF>
#include <QString>

#include "halvex_ui_library/theme/color_scheme.h"
#include "halvex_ui_library/theme/text_style.h"

namespace halvex::ui_library {

// Text in a style inside a rectangle (Qt alignment flags); one line is elided to fit unless
// the flags ask for word wrap.
void drawStyledText(QPainter& painter, const QRectF& area, int flags, const QString& text, const TextStyle& style);
// Width of a text drawn on one line in a style.
double textWidth(const QString& text, const TextStyle& style);
// Height of `lines` lines in a style.
double textHeight(const TextStyle& style, int lines = 1);
// Height that wrapped text takes at a width, cut after maxLines (0: no limit).
double wrappedTextHeight(const QString& text, const TextStyle& style, double width, int maxLines = 0);

// A soft shadow around a rounded box: rings of fading colour out to `blur`.
void drawSoftShadow(QPainter& painter, const QRectF& box, double radius, const QColor& color, double blur,
                    QPointF offset = {});
// A rounded box with its decoration (fill or gradient, shadow).
void drawDecoratedBox(QPainter& painter, const QRectF& box, const BoxDecoration& decoration);
// A path of a rectangle with separate top and bottom corner radii.
QPainterPath roundedPath(const QRectF& box, double topRadius, double bottomRadius);
// The underline border of an input field: the field's box has rounded top corners and only its
// bottom side drawn, `width` thick, inside the box.
void drawUnderlineBorder(QPainter& painter, const QRectF& field, double topRadius, const QColor& color, double width);
// A dotted or dashed outline of a rounded rectangle.
void drawDashedRoundedRect(QPainter& painter, const QRectF& box, double radius, const QColor& color, double width);

}  // namespace halvex::ui_library
