/*
 * Defines the pure virtual destructor, which derived exceptions' destructors still call.
 */
#include "device_communication/device/exceptions/device_communication_exception.h"

namespace halvex {

DeviceCommunicationException::~DeviceCommunicationException() = default;

}  // namespace halvex
