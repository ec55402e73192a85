/*
 * Wraps a caught exception after rethrowing it to check its type, turning anything but a
 * DeviceCommunicationException into an ArgumentError. Call fromCurrent inside a catch handler,
 * because it captures the exception being handled.
 */
#include "device_communication/device/device_communication_error.h"

#include "shared/exceptions/state_error.h"

namespace halvex {

DeviceCommunicationError::DeviceCommunicationError(std::exception_ptr pointer) : pointer_(std::move(pointer)) {
  try {
    std::rethrow_exception(pointer_);
  } catch (const DeviceCommunicationException& e) {
    exception_ = &e;
  } catch (...) {
    throw ArgumentError("Not a DeviceCommunicationException");
  }
}

DeviceCommunicationError DeviceCommunicationError::fromCurrent() { return DeviceCommunicationError(std::current_exception()); }

}  // namespace halvex
