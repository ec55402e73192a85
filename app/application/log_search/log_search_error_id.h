#pragma once
#include <string>

namespace halvex {

// Error ids under which the cloud log search files failures.
enum class LogSearchErrorId {
  unknown,
  wrongDevice,
  wrongPowerState,
  unsupportedDevice,
  crcFailure,
  tagLost,
  bleError,
  usbError,
  valuesNotReadOrWritten,
  noNetwork,
  cloudDown,
  claimingProtectionActive,
  ddvMismatch,
  devicesIncompatible,
  meterAlreadyActivated,
  settingsNotConfirmedOnTime,
};

std::string toString(LogSearchErrorId id);

}  // namespace halvex
