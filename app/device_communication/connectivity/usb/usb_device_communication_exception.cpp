/*
 * Builds the exception for a bus error number, putting the decoded code both in the message and in
 * the exception for handlers to inspect.
 */
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"

namespace halvex::usb {

GeneralUsbDeviceCommunicationException GeneralUsbDeviceCommunicationException::forQvErrorCode(int errorValue) {
  const QvErrorCode code = qvErrorCodeFromValue(errorValue);
  return GeneralUsbDeviceCommunicationException(
      "Error while communicating over QV Bus. Error code: " + usb::toString(code), code);
}

}  // namespace halvex::usb
