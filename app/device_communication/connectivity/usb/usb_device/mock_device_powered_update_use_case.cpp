#include "device_communication/connectivity/usb/usb_device/mock_device_powered_update_use_case.h"

#include <algorithm>

#include "shared/logging/logger_factory_instance.h"
#include "shared/async/tasks.h"

namespace halvex::usb {

MockDevicePoweredUpdateUseCase::MockDevicePoweredUpdateUseCase(DeviceProfilePtr profile, PhysicalChannel physicalChannel,
                                                               QvBatchPropertyWriter& writer, logging::LoggerPtr logger)
    : profile_(std::move(profile)),
      physicalChannel_(physicalChannel),
      writer_(writer),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<MockDevicePoweredUpdateUseCase>()) {}

QCoro::Task<void> MockDevicePoweredUpdateUseCase::execute() {
  const auto busProperties = profile_->getQvProperties(physicalChannel_);
  const bool reachesMemory = std::any_of(busProperties.begin(), busProperties.end(), [](const DeviceProperty& p) {
    return p.propertyAccessMode == PropertyAccessMode::both;
  });
  if (!reachesMemory) {
    logger_->debug("Device property with accessMode == both not found, skipping writing Mock Update And Restart");
    co_return;
  }
  auto trigger = profile_->getDevicePropertyByName(kCrcTriggerProperty);
  if (!trigger) trigger = profile_->getDevicePropertyByName(kValidateTriggerProperty);
  if (!trigger) co_return;
  PropertyToValueMap request;
  request.set(*trigger, NumberPropertyValue{kTriggerValue});
  co_await writer_.write(std::move(request));
  co_await delay(kRestartTime);
}

}  // namespace halvex::usb
