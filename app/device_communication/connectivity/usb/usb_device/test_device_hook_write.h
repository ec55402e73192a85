#pragma once
#include "device_communication/connectivity/usb/usb_device/qv_batch_property_access.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// Writes one trigger value of a test-device hook and logs its name and value, so every write a
// hook makes to a device can be traced in the log.
QCoro::Task<void> writeTestDeviceHookValue(QvBatchPropertyWriter& writer, const logging::Logger& logger,
                                           DeviceProperty property, DevicePropertyValue value);

}  // namespace halvex::usb
