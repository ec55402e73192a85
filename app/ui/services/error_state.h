#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "l10n/app_localizations.h"

namespace halvex::ui {

// The error of a numeric input field.
enum class ErrorState { emptyValue, minValueExceeded, maxValueExceeded };

std::string errorMessage(ErrorState error, const l10n::AppLocalizations& texts, std::int64_t maximum);

// The check of the editable number tile: none means the value is accepted.
std::optional<ErrorState> validateNumberInput(const std::string& input, std::int64_t maximum);

}  // namespace halvex::ui
