#pragma once
#include "halvex_ui_library/form/text_input_field.h"

namespace halvex::ui_library {

struct NumberInputFieldOptions {
  QString allowedPattern;  // what may stand in the field (regular expression); required
  QString recommendation;
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onFieldSubmitted;
  std::optional<QString> errorText;
  std::optional<int> maxLength;
  bool decimal = false;
  bool isSigned = false;
};

// A text field that only lets through what the allowed pattern matches; the text stays text.
class NumberInputField : public TextInputField {
  Q_OBJECT
public:
  NumberInputField(const Theme& theme, NumberInputFieldOptions options, QWidget* parent = nullptr);
};

}  // namespace halvex::ui_library
