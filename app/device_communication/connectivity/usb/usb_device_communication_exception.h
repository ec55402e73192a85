#pragma once
#include <optional>
#include <string>

#include "device_communication/connectivity/usb/qv_error_code.h"
#include "device_communication/device/exceptions/device_communication_exception.h"

// The USB branch of the device-communication exceptions, and the bus failures the serial link
// raises. Lower USB layers throw these; the handlers that screens call turn them into results.
namespace halvex::usb {

class UsbDeviceCommunicationException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
  ~UsbDeviceCommunicationException() override = 0;
};
inline UsbDeviceCommunicationException::~UsbDeviceCommunicationException() = default;

// Any other USB failure; a bus error answer carries its QvErrorCode, which tells it from the rest.
class GeneralUsbDeviceCommunicationException : public UsbDeviceCommunicationException {
public:
  explicit GeneralUsbDeviceCommunicationException(std::string message,
                                                  std::optional<QvErrorCode> errorCode = std::nullopt,
                                                  std::exception_ptr rootCause = nullptr)
      : UsbDeviceCommunicationException(std::move(message), std::move(rootCause)), errorCode_(errorCode) {}

  // "Error while communicating over QV Bus. Error code: QvErrorCode.busBusy"
  static GeneralUsbDeviceCommunicationException forQvErrorCode(int errorValue);

  const std::optional<QvErrorCode>& errorCode() const { return errorCode_; }
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::valuesNotReadOrWritten; }

private:
  std::optional<QvErrorCode> errorCode_;
};

// The port exists but cannot be opened (in use by another program, access denied).
class UsbGatewayUnavailableException : public UsbDeviceCommunicationException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::usbError; }
};

// The port went away under an open channel (unplugged gateway).
class ConnectionToUsbGatewayLostException : public UsbDeviceCommunicationException {
public:
  using UsbDeviceCommunicationException::UsbDeviceCommunicationException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::usbError; }
};

// A line error while an answer was expected: two talkers on the bus.
class BusCollisionException : public UsbDeviceCommunicationException {
public:
  BusCollisionException() : UsbDeviceCommunicationException(std::string("Bus collision detected")) {}
};

class InfofieldCommunicationException : public UsbDeviceCommunicationException {
public:
  InfofieldCommunicationException() : UsbDeviceCommunicationException(std::string("Module Code not valid")) {}
};

// The device answers the info-block commands with "unknown command": it carries no RS-485 module.
class NoCommunicationModuleException : public UsbDeviceCommunicationException {
public:
  NoCommunicationModuleException() : UsbDeviceCommunicationException(std::string("The device has no communication module")) {}
};

class ExternalQvBusMasterActiveException : public UsbDeviceCommunicationException {
public:
  using UsbDeviceCommunicationException::UsbDeviceCommunicationException;
};

// No (valid) answer in time; not of the USB branch: the device, not the gateway, is gone.
class ConnectionToDeviceLostException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::valuesNotReadOrWritten; }
};

}  // namespace halvex::usb
