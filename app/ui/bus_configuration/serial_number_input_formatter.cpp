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

ui_library::InputFormatter asInputFormatter() {
  return [](const QString& oldText, const QString& newText) {
    const auto o = oldText.toStdString();
    const auto n = newText.toStdString();
    return QString::fromStdString(
        formatEditUpdate({o, static_cast<int>(o.size())}, {n, static_cast<int>(n.size())}).text);
  };
}

}  // namespace halvex::ui::SerialNumberInputFormatter
