#pragma once
#include <string>

namespace halvex::ui {

// A text field's value: text (UTF-8) and selection, as character offsets.
struct TextEditingValue {
  std::string text;
  int selectionBase = 0;
  int selectionExtent = 0;
  bool hasComposing = false;
  bool operator==(const TextEditingValue&) const = default;
};

// Limits a text to a number of UTF-8 bytes (below 1: no limit). An edit that would grow a full
// text is refused; a longer one is cut before the first whole user-perceived character that
// would not fit, so letters with their marks, emoji sequences and flags stay whole.
class Utf8LengthLimitingFormatter {
public:
  explicit Utf8LengthLimitingFormatter(int maxBytes) : maxBytes_(maxBytes) {}
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const;

private:
  int maxBytes_;
};

}  // namespace halvex::ui
