/*
 * Builds a formatter that reduces an edited text to the parts matching a pattern.
 */
#include "halvex_ui_library/form/input_formatter.h"

#include <QRegularExpression>

namespace halvex::ui_library {

InputFormatter allowListFormatter(const QString& pattern) {
  const QRegularExpression expression(pattern);
  // With [0-9] the edit "1a2" becomes "12", and "abc" gives back the old text. Clearing the field
  // is allowed, since newText is then empty. An invalid pattern refuses every edit.
  return [expression](const QString& oldText, const QString& newText) {
    if (!expression.isValid()) return oldText;
    QString kept;
    auto matches = expression.globalMatch(newText);
    while (matches.hasNext()) kept += matches.next().captured(0);
    if (kept.isEmpty() && !newText.isEmpty()) return oldText;
    return kept;
  };
}

}  // namespace halvex::ui_library
