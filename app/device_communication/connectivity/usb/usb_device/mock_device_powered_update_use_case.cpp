/*
 * After a write, tells a test device in a development build to apply the new values and restart,
 * then waits for it. Nothing is sent unless the profile has a data point with access mode both on
 * the current physical channel and also defines one of two trigger data points. The device's
 * return is not checked; the fixed delay at the end is the only wait.
 */
#include "device_communication/connectivity/usb/usb_device/mock_device_powered_update_use_case.h"

#include <algorithm>

#include "device_communication/connectivity/usb/usb_device/test_device_hook_write.h"
#include "shared/logging/logger_factory_instance.h"
#include "shared/async/tasks.h"

namespace halvex::usb {

MockDevicePoweredUpdateUseCase::MockDevicePoweredUpdateUseCase(DeviceProfilePtr profile, PhysicalChannel physicalChannel,
                                                               QvBatchPropertyWriter& writer, logging::LoggerPtr logger,
                                                               env::AppKind appKind)
    : profile_(std::move(profile)),
      physicalChannel_(physicalChannel),
      writer_(writer),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<MockDevicePoweredUpdateUseCase>()),
      appKind_(appKind) {}

QCoro::Task<void> MockDevicePoweredUpdateUseCase::execute() {
  if (appKind_ != env::AppKind::dev) co_return;
  const auto busProperties = profile_->getQvProperties(physicalChannel_);
  const auto memory = std::find_if(busProperties.begin(), busProperties.end(), [](const DeviceProperty& p) {
    return p.propertyAccessMode == PropertyAccessMode::both;
  });
  // The data point found here is only a condition and a log entry; the write goes to the trigger.
  if (memory == busProperties.end()) {
    logger_->debug("Device property with accessMode == both not found, skipping writing Mock Update And Restart");
    co_return;
  }
  logger_->debug("Device property with accessMode == both found: {Property}", {memory->toString()});
  auto trigger = profile_->getDevicePropertyByName(kCrcTriggerProperty);
  // The CRC trigger takes precedence, and the validate trigger is tried only when the profile
  // lacks it. With neither, the step ends without writing or waiting.
  if (!trigger) trigger = profile_->getDevicePropertyByName(kValidateTriggerProperty);
  if (!trigger) co_return;
  logger_->debug("MockCrcUpdateAndRestartTrigger is set to 1, trigger update and restart");
  co_await writeTestDeviceHookValue(writer_, *logger_, *trigger, NumberPropertyValue{kTriggerValue});
  co_await delay(kRestartTime);
}

}  // namespace halvex::usb
