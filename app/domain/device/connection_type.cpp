/*
 * Spells the device link enums as "Type.member" texts, one switch per enum with a fallback text
 * behind it.
 */
#include "domain/device/connection_type.h"

namespace halvex {

std::string toString(ConnectionType v) {
  switch (v) {
    case ConnectionType::ble: return "ConnectionType.ble";
    case ConnectionType::nfc: return "ConnectionType.nfc";
    case ConnectionType::usb: return "ConnectionType.usb";
    case ConnectionType::simulation: return "ConnectionType.simulation";
    case ConnectionType::bleGateway: return "ConnectionType.bleGateway";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. With no default label
  // in the switch, compilers can warn when a new enumerator has no case.
  return "ConnectionType.unknown";
}

std::string toString(ConnectionState v) {
  switch (v) {
    case ConnectionState::connected: return "ConnectionState.connected";
    case ConnectionState::connectionLost: return "ConnectionState.connectionLost";
    case ConnectionState::reconnected: return "ConnectionState.reconnected";
  }
  return "ConnectionState.unknown";
}

std::string toString(OperationStatus v) {
  switch (v) {
    case OperationStatus::started: return "OperationStatus.started";
    case OperationStatus::cancelled: return "OperationStatus.cancelled";
  }
  return "OperationStatus.unknown";
}

}  // namespace halvex
