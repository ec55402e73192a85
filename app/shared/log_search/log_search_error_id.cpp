/*
 * Translates error ids and tunnel states to and from the text the log search uses. Each enum has
 * one table that serves both directions, read by a linear search from the top. Where no row
 * matches, the result is the unknown member or its text, so none of these functions reports a
 * failure.
 */
#include "shared/log_search/log_search_error_id.h"

#include <utility>

namespace halvex {
namespace {

// One row carries both spellings of an id: member is what toString prints, wire is what is sent
// and parsed.
struct Entry {
  LogSearchErrorId id;
  const char* member;
  const char* wire;
};

// The ids and wire texts are unique, so the row order does not affect any result. A new enum
// member needs a row here, or it is written as unknown.
constexpr Entry kErrorIds[] = {
    {LogSearchErrorId::bleError, "bleError", "BLE_ERROR"},
    {LogSearchErrorId::claimingProtectionActive, "claimingProtectionActive", "CLAIMING_PROTECTION_ACTIVE"},
    {LogSearchErrorId::cloudDown, "cloudDown", "CLOUD_DOWN"},
    {LogSearchErrorId::crcFailure, "crcFailure", "CRC_FAILURE"},
    {LogSearchErrorId::devicesIncompatible, "devicesIncompatible", "DEVICES_INCOMPATIBLE"},
    {LogSearchErrorId::ddvMismatch, "ddvMismatch", "DDV_MISMATCH"},
    {LogSearchErrorId::genericError, "genericError", "GENERIC_ERROR"},
    {LogSearchErrorId::invalidLogin, "invalidLogin", "INVALID_LOGIN"},
    {LogSearchErrorId::invalidRequest, "invalidRequest", "INVALID_REQUEST"},
    {LogSearchErrorId::meterAlreadyActivated, "meterAlreadyActivated", "METER_ALREADY_ACTIVATED"},
    {LogSearchErrorId::midRoleMissing, "midRoleMissing", "MID_ROLE_MISSING"},
    {LogSearchErrorId::noNetwork, "noNetwork", "NO_NETWORK"},
    {LogSearchErrorId::recoverableError, "recoverableError", "RECOVERABLE_ERROR"},
    {LogSearchErrorId::settingsNotConfirmedOnTime, "settingsNotConfirmedOnTime", "SETTINGS_NOT_CONFIRMED_ON_TIME"},
    {LogSearchErrorId::tagLost, "tagLost", "TAG_LOST"},
    {LogSearchErrorId::unknown, "unknown", "UNKNOWN"},
    {LogSearchErrorId::unknownDevice, "unknownDevice", "UNKNOWN_DEVICE"},
    {LogSearchErrorId::unknownTemplate, "unknownTemplate", "UNKNOWN_TEMPLATE"},
    {LogSearchErrorId::unsupportedDevice, "unsupportedDevice", "UNSUPPORTED_DEVICE"},
    {LogSearchErrorId::usbError, "usbError", "USB_ERROR"},
    {LogSearchErrorId::valuesNotReadOrWritten, "valuesNotReadOrWritten", "VALUES_NOT_READ_OR_WRITTEN"},
    {LogSearchErrorId::wrongDevice, "wrongDevice", "WRONG_DEVICE"},
    {LogSearchErrorId::wrongPowerState, "wrongPowerState", "WRONG_POWER_STATE"},
};

// Read from left to right when writing a state and from right to left when parsing one.
constexpr std::pair<QvTunnelState, const char*> kTunnelStates[] = {
    {QvTunnelState::open, "OPEN"}, {QvTunnelState::locked, "LOCKED"},
    {QvTunnelState::offline, "OFFLINE"}, {QvTunnelState::unknown, "UNKNOWN"}};

}  // namespace

std::string toString(LogSearchErrorId id) {
  for (const auto& e : kErrorIds)
    if (e.id == id) return e.member;
  return "unknown";
}

std::string wireValue(LogSearchErrorId id) {
  for (const auto& e : kErrorIds)
    if (e.id == id) return e.wire;
  // Reached only for a value that has no row; unknown itself has one.
  return "UNKNOWN";
}

// Compares the wire column, not the member name, and case matters: "TAG_LOST" gives tagLost, while
// "tagLost" gives unknown.
LogSearchErrorId logSearchErrorIdWithName(const std::string& wire) {
  for (const auto& e : kErrorIds)
    if (wire == e.wire) return e.id;
  return LogSearchErrorId::unknown;
}

std::string wireValue(QvTunnelState state) {
  for (const auto& [s, wire] : kTunnelStates)
    if (s == state) return wire;
  return "UNKNOWN";
}

// A result of unknown can mean either the text "UNKNOWN" or a text that is not in the table, such
// as "open" in lower case.
QvTunnelState qvTunnelStateWithName(const std::string& wire) {
  for (const auto& [s, name] : kTunnelStates)
    if (wire == name) return s;
  return QvTunnelState::unknown;
}

}  // namespace halvex
