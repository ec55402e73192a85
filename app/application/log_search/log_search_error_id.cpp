/*
 * Turns a log-search error id into text spelled exactly like its enumerator, using one switch.
 */
#include "application/log_search/log_search_error_id.h"

namespace halvex {

std::string toString(LogSearchErrorId id) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point at an
  // id added to the enum but not here.
  switch (id) {
    case LogSearchErrorId::unknown: return "unknown";
    case LogSearchErrorId::wrongDevice: return "wrongDevice";
    case LogSearchErrorId::wrongPowerState: return "wrongPowerState";
    case LogSearchErrorId::unsupportedDevice: return "unsupportedDevice";
    case LogSearchErrorId::crcFailure: return "crcFailure";
    case LogSearchErrorId::tagLost: return "tagLost";
    case LogSearchErrorId::bleError: return "bleError";
    case LogSearchErrorId::usbError: return "usbError";
    case LogSearchErrorId::valuesNotReadOrWritten: return "valuesNotReadOrWritten";
    case LogSearchErrorId::noNetwork: return "noNetwork";
    case LogSearchErrorId::cloudDown: return "cloudDown";
    case LogSearchErrorId::claimingProtectionActive: return "claimingProtectionActive";
    case LogSearchErrorId::ddvMismatch: return "ddvMismatch";
    case LogSearchErrorId::devicesIncompatible: return "devicesIncompatible";
    case LogSearchErrorId::meterAlreadyActivated: return "meterAlreadyActivated";
    case LogSearchErrorId::settingsNotConfirmedOnTime: return "settingsNotConfirmedOnTime";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; it then
  // reads the same as the unknown id.
  return "unknown";
}

}  // namespace halvex
