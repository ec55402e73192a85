/*
 * Checks a typed number against the range from 1 to a given maximum and words each rejection in
 * the catalogue's language.
 */
#include "ui/services/error_state.h"

#include <charconv>

namespace halvex::ui {

std::string errorMessage(ErrorState error, const l10n::AppLocalizations& texts, std::int64_t maximum) {
  switch (error) {
    case ErrorState::emptyValue: return std::string(texts.emptyValue());
    case ErrorState::minValueExceeded: return texts.valueTooSmall(1);
    case ErrorState::maxValueExceeded: return texts.valueTooLarge(maximum);
  }
  return {};
}

std::optional<ErrorState> validateNumberInput(const std::string& input, std::int64_t maximum) {
  if (input.empty()) return ErrorState::emptyValue;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(input.data(), input.data() + input.size(), value);
  // Only digits reach here; a number too long for 64 bits is above any maximum.
  if (error == std::errc::result_out_of_range) return ErrorState::maxValueExceeded;
  // Parsing stops at the first character that cannot belong to the number, so "12a" leaves end
  // before the "a" and is reported like an empty field.
  if (error != std::errc() || end != input.data() + input.size()) return ErrorState::emptyValue;
  if (value > maximum) return ErrorState::maxValueExceeded;
  // With a maximum of 50, "50" passes, "51" fails above and "0" fails here.
  if (value < 1) return ErrorState::minValueExceeded;
  return std::nullopt;
}

}  // namespace halvex::ui
