/*
 * Maps a row's status to its debug name, its tooltip and two yes-or-no questions, all without
 * state.
 */
#include "ui/bus_configuration/qv_configuration_item.h"

namespace halvex::ui {

std::string toString(QvConfigurationItemStatus status) {
  // Indexed by the enumerator's value, so the names must stay in the enum's declaration order; a
  // status added there needs its name at the same place here.
  static const char* const names[] = {"empty", "unknown", "detected", "loading", "success", "error", "busCollision"};
  return std::string("QvConfigurationItemStatus.") + names[static_cast<int>(status)];
}

bool isInspectedBySanityCheck(QvConfigurationItemStatus status) {
  return status == QvConfigurationItemStatus::success || status == QvConfigurationItemStatus::error;
}

bool hasStatusSymbol(QvConfigurationItemStatus status) { return status != QvConfigurationItemStatus::empty; }

std::string getTooltip(QvConfigurationItemStatus status, const l10n::AppLocalizations& t, AddressingDeAddressing kind) {
  // The kind changes the wording for loading, success and error; the other statuses read the same
  // in both tables.
  const bool addressing = kind == AddressingDeAddressing::addressing;
  switch (status) {
    case QvConfigurationItemStatus::empty:
    case QvConfigurationItemStatus::detected: return "";
    case QvConfigurationItemStatus::unknown: return std::string(t.noDeviceFound());
    case QvConfigurationItemStatus::loading: return std::string(addressing ? t.addressing() : t.deAddressing());
    case QvConfigurationItemStatus::success:
      return std::string(addressing ? t.addressingSuccessful() : t.deAddressingSuccessful());
    case QvConfigurationItemStatus::error: return std::string(addressing ? t.addressingFailed() : t.deAddressingFailed());
    case QvConfigurationItemStatus::busCollision: return std::string(t.busCollision());
  }
  // The switch covers all the enumerators, so this is reached just for a value outside the enum.
  return "";
}

}  // namespace halvex::ui
