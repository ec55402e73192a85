#pragma once
#include <string>

namespace halvex {

// The connection kind the user chose in the connect hub, and the BLE gateway itself (the
// converter's screens). Member order matters.
enum class ConnectionType { ble, nfc, usb, simulation, bleGateway };

// State of the current device link.
enum class ConnectionState { connected, connectionLost, reconnected };

// Whether the running device operation was started or cancelled by the user.
enum class OperationStatus { started, cancelled };

std::string toString(ConnectionType v);   // "ConnectionType.usb"
std::string toString(ConnectionState v);  // "ConnectionState.connected"
std::string toString(OperationStatus v);  // "OperationStatus.started"

}  // namespace halvex
