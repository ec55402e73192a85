#pragma once
#include <string>

#include "halvex_ui_library/form/input_formatter.h"

namespace halvex::ui {

// Serial numbers are typed as 16 digits shown in groups of 5, 5, 3 and 3 ("12345-12345-123-123").
struct SerialNumberEdit {
  std::string text;
  int cursor = 0;
  bool operator==(const SerialNumberEdit&) const = default;
};

namespace SerialNumberInputFormatter {
// The text kept after an edit: digits only, dashes after the fifth, tenth and thirteenth digit,
// at most 19 characters; deleting a dash deletes the digit before it. The cursor stays where the
// edit put it when the old one stood inside the text, else it goes to the end.
SerialNumberEdit formatEditUpdate(const SerialNumberEdit& oldValue, const SerialNumberEdit& newValue);
// For a text field: edits at the end of the text.
ui_library::InputFormatter asInputFormatter();
}  // namespace SerialNumberInputFormatter

}  // namespace halvex::ui
