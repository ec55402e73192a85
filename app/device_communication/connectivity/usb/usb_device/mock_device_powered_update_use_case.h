#pragma once
#include <chrono>

#include "device_communication/connectivity/usb/usb_device/qv_batch_property_access.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "halvex_logging/logger.h"
#include "shared/env/shared_env.h"

namespace halvex::usb {

// After a write: a device whose bus data points reach its memory too is triggered to take the
// written values over and restart, then given time to do so. Only development builds talk to
// test devices this way; a shipped build must never write this value to a field device.
class MockDevicePoweredUpdateUseCase {
public:
  static constexpr const char* kCrcTriggerProperty = "MockCrcUpdateAndRestartTrigger";
  static constexpr const char* kValidateTriggerProperty = "MockFfValidateAndRestart";
  static constexpr double kTriggerValue = 3.0;
  static constexpr std::chrono::milliseconds kRestartTime{400};

  MockDevicePoweredUpdateUseCase(DeviceProfilePtr profile, PhysicalChannel physicalChannel, QvBatchPropertyWriter& writer,
                                 logging::LoggerPtr logger = nullptr, env::AppKind appKind = env::SharedEnv::appKind());
  QCoro::Task<void> execute();

private:
  DeviceProfilePtr profile_;
  PhysicalChannel physicalChannel_;
  QvBatchPropertyWriter& writer_;
  logging::LoggerPtr logger_;
  env::AppKind appKind_;
};

}  // namespace halvex::usb
