#pragma once
#include <string>

#include "l10n/app_localizations.h"

namespace halvex::ui {

// Status of a row of the addressing and de-addressing tables; the order is the declaration order.
enum class QvConfigurationItemStatus { empty, unknown, detected, loading, success, error, busCollision };
enum class AddressingDeAddressing { addressing, deAddressing };

// "QvConfigurationItemStatus.busCollision"
std::string toString(QvConfigurationItemStatus status);
// Rows in success or error are inspected by the 8/16-address sanity check.
bool isInspectedBySanityCheck(QvConfigurationItemStatus status);
// Whether the row shows a status symbol, and which (error and busCollision share one).
bool hasStatusSymbol(QvConfigurationItemStatus status);
std::string getTooltip(QvConfigurationItemStatus status, const l10n::AppLocalizations& t, AddressingDeAddressing kind);

}  // namespace halvex::ui
