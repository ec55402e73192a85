/*
 * Breaks text into lines by measured width, either at spaces with no limit on lines or with a
 * limit and an ellipsis where text is left out.
 */
#include "halvex_ui_library/helpers/text_utils.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace halvex::ui_library {

QString splitTextByMaxWidth(const QFont& font, const QString& text, double maxWidth) {
  const QFontMetricsF metrics(font);
  QString result, line;
  auto flush = [&] {
    if (!result.isEmpty()) result += QLatin1Char('\n');
    result += line;
  };
  for (const QString& word : text.split(QLatin1Char(' '))) {
    // A first word that is too wide flushes an empty line, which leaves the result empty and so
    // adds no leading break.
    if (metrics.horizontalAdvance(line) + metrics.horizontalAdvance(word) > maxWidth) {
      flush();
      line = word;
    } else {
      if (!line.isEmpty()) line += QLatin1Char(' ');
      line += word;
    }
  }
  if (!line.isEmpty()) flush();
  return result;
}

QString elidedLines(const QFont& font, const QString& text, int width, int lines) {
  if (width <= 0 || lines <= 0) return {};
  // A line break in the text (also "\r\n") starts a new paragraph; each one wraps on its own.
  QString plain = text;
  plain.remove(QLatin1Char('\r'));
  const QStringList paragraphs = plain.split(QLatin1Char('\n'));
  QStringList kept;
  for (qsizetype p = 0; p < paragraphs.size() && kept.size() < lines; ++p) {
    const QString& paragraph = paragraphs[p];
    if (paragraph.isEmpty()) {
      // An empty paragraph uses up a line, and shows an ellipsis if it takes the last one while
      // more follow.
      const bool cut = kept.size() == lines - 1 && p + 1 < paragraphs.size();
      kept << (cut ? QString(QChar(0x2026)) : QString());
      continue;
    }
    QTextLayout layout(paragraph, font);
    layout.beginLayout();
    while (kept.size() < lines) {
      QTextLine line = layout.createLine();
      // The paragraph is used up; the next one goes on with the lines left.
      if (!line.isValid()) break;
      line.setLineWidth(width);
      const bool more = line.textStart() + line.textLength() < paragraph.size() || p + 1 < paragraphs.size();
      if (kept.size() == lines - 1 && more) {
        // The last line gets the whole rest, and the added ellipsis marks the cut even when that
        // rest fits: "a\nb\nc" in 2 lines ends with "b" and an ellipsis.
        kept << QFontMetricsF(font).elidedText(paragraph.mid(line.textStart()).simplified() + QChar(0x2026), Qt::ElideRight, width);
        break;
      }
      // A word wider than the line cannot wrap: it is shortened rather than cut at the edge.
      kept << QFontMetricsF(font).elidedText(paragraph.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight, width);
    }
    layout.endLayout();
  }
  return kept.join(QLatin1Char('\n'));
}

}  // namespace halvex::ui_library
