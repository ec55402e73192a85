#pragma once
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/exceptions/typed_error.h"

namespace halvex {

// A caught DeviceCommunicationException kept with its concrete type, as the error of a Result.
using DeviceCommunicationError = TypedError<DeviceCommunicationException>;

}  // namespace halvex
