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
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList kept;
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const QString part = text.mid(line.textStart(), line.textLength());
    if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
      kept << QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    kept << part.trimmed();
  }
  layout.endLayout();
  return kept.join(QLatin1Char('\n'));
}

}  // namespace halvex::ui_library
