#pragma once
#include <chrono>

#include "device_communication/connectivity/usb/usb_device/qv_batch_property_access.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// After a write: a device whose bus data points reach its memory too is triggered to take the
// written values over and restart, then given time to do so.
class MockDevicePoweredUpdateUseCase {
public:
  static constexpr const char* kCrcTriggerProperty = "MockCrcUpdateAndRestartTrigger";
  static constexpr const char* kValidateTriggerProperty = "MockFfValidateAndRestart";
  static constexpr double kTriggerValue = 3.0;
  static constexpr std::chrono::milliseconds kRestartTime{400};

  MockDevicePoweredUpdateUseCase(DeviceProfilePtr profile, PhysicalChannel physicalChannel, QvBatchPropertyWriter& writer,
                                 logging::LoggerPtr logger = nullptr);
  QCoro::Task<void> execute();

private:
  DeviceProfilePtr profile_;
  PhysicalChannel physicalChannel_;
  QvBatchPropertyWriter& writer_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::usb
