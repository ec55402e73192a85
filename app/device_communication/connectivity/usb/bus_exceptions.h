#pragma once
#include <string>

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "device_communication/device/device_communication_error.h"
#include "domain/device/serial_number.h"

// Failures of bus addressing, the module settings, cancelled batches and the bus monitor start.
namespace halvex::usb {

class QvAddressNotSetException : public DeviceCommunicationException {
public:
  explicit QvAddressNotSetException(AddressMode address)
      : DeviceCommunicationException("Address " + usb::toString(address) + " could not be set") {}
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::valuesNotReadOrWritten; }
};

// Another device already answers at the address. Without a serial number the answer at the
// address was garbled: more than one device talks there.
class QvAddressAlreadyOccupiedException : public DeviceCommunicationException {
public:
  QvAddressAlreadyOccupiedException(AddressMode address, std::optional<SerialNumber> serialNumber)
      : DeviceCommunicationException(
            "Address " + usb::toString(address) + " is already in use by another device" +
            (serialNumber ? " with Serial Number " + serialNumber->toString() : std::string(" (garbled answer)"))),
        address_(address),
        serialNumber_(std::move(serialNumber)) {}
  AddressMode address() const { return address_; }
  const std::optional<SerialNumber>& serialNumber() const { return serialNumber_; }
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::valuesNotReadOrWritten; }

private:
  AddressMode address_;
  std::optional<SerialNumber> serialNumber_;
};

// The user cancelled a running batch (no message) or a module-settings access.
class UserCanceledCommunicationException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};

// The bus monitor program could not be started or waited for; not a device failure.
class ExternalProcessException : public HalvexException {
public:
  ExternalProcessException(std::string message, std::exception_ptr rootCause)
      : HalvexException(std::move(message), std::move(rootCause)) {}
};

// A caught device failure as the error of a result; the pointer must hold a
// DeviceCommunicationException.
inline DeviceCommunicationError deviceErrorOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DeviceCommunicationException&) {
    return DeviceCommunicationError::fromCurrent();
  }
}

// The kinds of failure a bus request ends in, told apart in one place for the bus client, the
// addresser and whoever else reacts to them.
enum class BusFailure {
  gatewayLost,         // ConnectionToUsbGatewayLostException
  gatewayUnavailable,  // UsbGatewayUnavailableException
  generalUsb,          // GeneralUsbDeviceCommunicationException
  invalidCrc,          // InvalidCrcException
  deviceLost,          // ConnectionToDeviceLostException
  collision,           // BusCollisionException
  otherDevice,         // any other DeviceCommunicationException
  foreign,             // not a device failure at all
};
BusFailure classifyBusFailure(const std::exception_ptr& failure);

// True when no answer came after the bus client's repetitions of a garbled answer.
inline bool isCausedByInvalidCrc(const ConnectionToDeviceLostException& e) {
  return e.rootCause() && classifyBusFailure(e.rootCause()) == BusFailure::invalidCrc;
}

}  // namespace halvex::usb
