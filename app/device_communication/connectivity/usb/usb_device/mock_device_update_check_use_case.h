#pragma once
#include <chrono>

#include "device_communication/connectivity/usb/usb_device/qv_batch_property_access.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "halvex_logging/logger.h"
#include "shared/env/shared_env.h"

namespace halvex::usb {

// After a read: a test device that reports a pending update ("0.0" in its check data point) is
// told to restore it, then given time to do so. Only development builds talk to test devices
// this way; a shipped build must never write these values to a field device.
class MockDeviceUpdateCheckUseCase {
public:
  static constexpr const char* kCheckProperty = "MockFfCheckUpdate";
  static constexpr const char* kRestoreProperty = "MockFfRestoreUpdate";
  static constexpr std::chrono::milliseconds kRestoreTime{300};

  MockDeviceUpdateCheckUseCase(DeviceProfilePtr profile, QvBatchPropertyReading& reader, QvBatchPropertyWriter& writer,
                               logging::LoggerPtr logger = nullptr, env::AppKind appKind = env::SharedEnv::appKind());
  QCoro::Task<void> execute();

private:
  DeviceProfilePtr profile_;
  QvBatchPropertyReading& reader_;
  QvBatchPropertyWriter& writer_;
  logging::LoggerPtr logger_;
  env::AppKind appKind_;
};

}  // namespace halvex::usb
