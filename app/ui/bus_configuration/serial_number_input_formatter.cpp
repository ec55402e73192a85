#include "ui/bus_configuration/serial_number_input_formatter.h"

#include <cctype>

namespace halvex::ui::SerialNumberInputFormatter {

SerialNumberEdit formatEditUpdate(const SerialNumberEdit& oldValue, const SerialNumberEdit& newValue) {
  std::string digits;
  for (char c : newValue.text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  const bool oldCursorAtEnd = oldValue.cursor >= static_cast<int>(oldValue.text.size());
  if (newValue.text.size() < oldValue.text.size() && !oldValue.text.empty() && oldValue.text.back() == '-' &&
      oldCursorAtEnd && !digits.empty())
    digits.pop_back();
  std::string result;
  for (size_t i = 0; i <= digits.size(); ++i) {
    if (i == 5 || i == 10 || i == 13) result.push_back('-');
    if (i < digits.size()) result.push_back(digits[i]);
    if (result.size() > 18) break;
  }
  if (result.size() > 19) result.resize(19);
  const int cursor = oldCursorAtEnd ? static_cast<int>(result.size())
                                    : std::min(newValue.cursor, static_cast<int>(result.size()));
  return {result, cursor};
}

namespace {
// The field hands over texts only: an edit that left the start of the old text as it was happened
// at its end; otherwise the cursor stood where the two texts first differ.
int editPosition(const std::string& oldText, const std::string& newText) {
  size_t same = 0;
  while (same < oldText.size() && same < newText.size() && oldText[same] == newText[same]) ++same;
  return static_cast<int>(same == oldText.size() || same == newText.size() ? oldText.size() : same);
}
}  // namespace

ui_library::InputFormatter asInputFormatter() {
  return [](const QString& oldText, const QString& newText) {
    const auto o = oldText.toStdString();
    const auto n = newText.toStdString();
    const int at = editPosition(o, n);
    return QString::fromStdString(formatEditUpdate({o, at}, {n, at}).text);
  };
}

}  // namespace halvex::ui::SerialNumberInputFormatter
