#pragma once
#include <string>

namespace halvex {

// Error ids under which the cloud log search files failures, in their wire order.
enum class LogSearchErrorId {
  bleError,
  claimingProtectionActive,
  cloudDown,
  crcFailure,
  devicesIncompatible,
  ddvMismatch,
  genericError,
  invalidLogin,
  invalidRequest,
  meterAlreadyActivated,
  midRoleMissing,
  noNetwork,
  recoverableError,
  settingsNotConfirmedOnTime,
  tagLost,
  unknown,
  unknownDevice,
  unknownTemplate,
  unsupportedDevice,
  usbError,
  valuesNotReadOrWritten,
  wrongDevice,
  wrongPowerState,
};

// The member name ("tagLost").
std::string toString(LogSearchErrorId id);
// The wire value ("TAG_LOST").
std::string wireValue(LogSearchErrorId id);
// The member with that wire value; `unknown` when there is none.
LogSearchErrorId logSearchErrorIdWithName(const std::string& wire);

// State of the bus tunnel through an NFC tag, as the log search names it.
enum class QvTunnelState { open, locked, offline, unknown };
std::string wireValue(QvTunnelState state);
QvTunnelState qvTunnelStateWithName(const std::string& wire);

}  // namespace halvex
