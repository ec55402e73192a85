#pragma once
#include <QString>

#include <functional>

namespace halvex::ui_library {

// Applied to every edit before it reaches a field: (text before, text after the edit) → text kept.
using InputFormatter = std::function<QString(const QString& oldText, const QString& newText)>;

// Keeps the successive matches of `pattern` in the edited text and drops everything between
// them. When the edit leaves no match at all in a non-empty text, the previous text is kept:
// one stray keystroke never empties the field.
InputFormatter allowListFormatter(const QString& pattern);

}  // namespace halvex::ui_library
