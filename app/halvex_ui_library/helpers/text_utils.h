#pragma once
#include <QFont>
#include <QString>

namespace halvex::ui_library {

// Greedy word wrap: breaks at single blanks so that each line fits maxWidth in the font.
// A word wider than maxWidth stays whole on a line of its own.
QString splitTextByMaxWidth(const QFont& font, const QString& text, double maxWidth);

// The text cut with an ellipsis to at most `lines` lines of `width` (word wrapped).
QString elidedLines(const QFont& font, const QString& text, int width, int lines);

}  // namespace halvex::ui_library
