#pragma once
#include <string>

#include <QCoro/QCoroTask>

#include "application/platform/os_api.h"
#include "shared/base/url_launcher.h"

// Services of the platform the program runs on (permissions, wake lock, haptics, volume, deep
// links). The device I/O entry is DeviceServices in device_communication/device/device_services.h.
namespace halvex {

class PermissionsApi {
public:
  virtual ~PermissionsApi() = default;
  virtual QCoro::Task<PermissionStatus> getBluetoothPermissionStatus() = 0;
  virtual bool locationPermissionNeededForBluetooth() = 0;
};

class WakelockService {
public:
  virtual ~WakelockService() = default;
  virtual void requestWakelock(bool enable) = 0;
};

class HapticFeedbackService {
public:
  virtual ~HapticFeedbackService() = default;
  virtual QCoro::Task<void> notifyUserSuccess() = 0;
  virtual QCoro::Task<void> notifyUserFailure() = 0;
};

class VolumeService {
public:
  virtual ~VolumeService() = default;
};

class AndroidNdefDeepLinking {
public:
  virtual ~AndroidNdefDeepLinking() = default;
};

}  // namespace halvex
