#pragma once
#include <chrono>

#include "device_communication/connectivity/usb/usb_device/qv_batch_property_access.h"
#include "domain/profiles/device_profile/device_profile.h"

namespace halvex::usb {

// After a read: a device that reports a pending update ("0.0" in its check data point) is told
// to restore it, then given time to do so.
class MockDeviceUpdateCheckUseCase {
public:
  static constexpr const char* kCheckProperty = "MockFfCheckUpdate";
  static constexpr const char* kRestoreProperty = "MockFfRestoreUpdate";
  static constexpr std::chrono::milliseconds kRestoreTime{300};

  MockDeviceUpdateCheckUseCase(DeviceProfilePtr profile, QvBatchPropertyReading& reader, QvBatchPropertyWriter& writer)
      : profile_(std::move(profile)), reader_(reader), writer_(writer) {}
  QCoro::Task<void> execute();

private:
  DeviceProfilePtr profile_;
  QvBatchPropertyReading& reader_;
  QvBatchPropertyWriter& writer_;
};

}  // namespace halvex::usb
