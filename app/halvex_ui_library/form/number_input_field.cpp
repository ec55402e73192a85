/*
 * Turns number options into those of the text field and adds an allow-list formatter, which does
 * the actual filtering.
 */
#include "halvex_ui_library/form/number_input_field.h"

namespace halvex::ui_library {
namespace {

TextInputFieldOptions fieldOptions(NumberInputFieldOptions options) {
  TextInputFieldOptions o;
  o.label = QString();  // an empty label line above the field
  o.hintText = QString();
  o.recommendation = options.recommendation;
  o.onChanged = std::move(options.onChanged);
  o.onFieldSubmitted = std::move(options.onFieldSubmitted);
  o.errorText = std::move(options.errorText);
  o.maxLength = options.maxLength;
  o.inputFormatters = {allowListFormatter(options.allowedPattern)};
  return o;
}

}  // namespace

// fieldOptions() works on its own copy, so options is still intact in the body.
NumberInputField::NumberInputField(const Theme& theme, NumberInputFieldOptions options, QWidget* parent)
    : TextInputField(theme, fieldOptions(options), parent) {
  // The hint only suggests a keyboard to an input method; it does not restrict what is typed.
  lineEdit()->setInputMethodHints(options.decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
}

}  // namespace halvex::ui_library
