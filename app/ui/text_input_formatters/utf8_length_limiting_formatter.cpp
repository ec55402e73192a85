/*
 * Cuts an edited text to a byte limit at grapheme boundaries and fits the selection to what is
 * left.
 */
#include "ui/text_input_formatters/utf8_length_limiting_formatter.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace halvex::ui {

TextEditingValue Utf8LengthLimitingFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                                const TextEditingValue& newValue) const {
  if (maxBytes_ < 1 || static_cast<int>(newValue.text.size()) <= maxBytes_) return newValue;
  // Compares for equality: an old text already over the limit is not restored, and the new one is
  // cut instead.
  if (static_cast<int>(oldValue.text.size()) == maxBytes_) return oldValue;

  const QString text = QString::fromUtf8(newValue.text.data(), static_cast<qsizetype>(newValue.text.size()));
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype kept = 0;  // UTF-16 units of the whole characters that fit
  int bytes = 0;
  qsizetype start = 0;
  for (qsizetype next = graphemes.toNextBoundary(); next != -1; next = graphemes.toNextBoundary()) {
    const int clusterBytes = static_cast<int>(text.mid(start, next - start).toUtf8().size());
    // With a limit of 5, "abcdé" has 4 + 2 = 6 bytes, so the loop stops before "é" and keeps
    // "abcd".
    if (bytes + clusterBytes > maxBytes_) break;
    bytes += clusterBytes;
    kept = next;
    start = next;
  }
  TextEditingValue cut;
  cut.text = text.left(kept).toStdString();
  // Selections count code points here, as the text fields report them.
  const int length = static_cast<int>(text.left(kept).toUcs4().size());
  // The smaller offset becomes the base, so a backward selection turns forward. A cursor at 5 in
  // the example moves to 4.
  cut.selectionBase = std::clamp(std::min(newValue.selectionBase, newValue.selectionExtent), 0, length);
  cut.selectionExtent = std::clamp(std::max(newValue.selectionBase, newValue.selectionExtent), 0, length);
  cut.hasComposing = false;
  return cut;
}

}  // namespace halvex::ui
