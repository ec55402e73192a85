/*
 * Wraps one property and its value in a single-entry map for the batch writer, logging both
 * beforehand because the value is moved into the map afterwards.
 */
#include "device_communication/connectivity/usb/usb_device/test_device_hook_write.h"

namespace halvex::usb {

QCoro::Task<void> writeTestDeviceHookValue(QvBatchPropertyWriter& writer, const logging::Logger& logger,
                                           DeviceProperty property, DevicePropertyValue value) {
  logger.info("Test device hook writes {Property} = {Value}", {property.name, toString(value)});
  PropertyToValueMap request;
  request.set(property, std::move(value));
  co_await writer.write(std::move(request));
}

}  // namespace halvex::usb
