#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "application/device_connection/connection_holders.h"
#include "domain/workflows/device_configuration.h"
#include "shared/async/stream.h"
#include "shared/env/shared_env.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_version_provider.h"
#include "shared/platform_information/platform_information_provider.h"

namespace halvex {

// What the statistics overlay shows of the connected device.
struct DebugDeviceInfo {
  ConnectionType connectionType;
  bool isPowered = false;
  DeviceProfilePtr deviceProfile;
  DeviceProfileOrigin deviceProfileOrigin = DeviceProfileOrigin::assets;
  std::optional<DeviceChipType> chipType;  // devices reached over NFC or BLE only
};

// What the statistics overlay shows of the program and the computer.
struct DebugPlatformInfo {
  std::string appVersion;
  std::string cloudHost;  // host of the cloud base endpoint
  env::HalvexCloudTarget cloudTarget = env::HalvexCloudTarget::uat;
  std::optional<std::string> operatingSystem;
  std::optional<std::string> deviceModel;
  bool operator==(const DebugPlatformInfo&) const = default;
};

// The timing of one device operation.
struct DurationRecord {
  int numberOfDataPoints = 0;
  int64_t durationMs = 0;
  int64_t msPerDataPoint = 0;
  std::optional<std::string> workflow;
  bool operator==(const DurationRecord&) const = default;
};

// Feeds the statistics overlay of the device view.
class DebugDataService {
public:
  virtual ~DebugDataService() = default;
  virtual QCoro::Task<DebugPlatformInfo> getInitialDebugData() = 0;
  virtual Stream<std::optional<DebugDeviceInfo>> deviceInfoStream() const = 0;
  virtual Stream<DurationRecord> durationStream() const = 0;
  virtual void updateDeviceInfo(std::optional<DeviceConfiguration> configuration) = 0;
  virtual void updateOperationDuration(int numberOfDataPoints, std::chrono::microseconds duration,
                                       std::optional<std::string> workflow = std::nullopt) = 0;
};

// Per data point: below 1 ms rounds up to 1, otherwise to the nearest (halves away from zero); 0
// when there are no data points or no time.
DurationRecord makeDurationRecord(int numberOfDataPoints, std::chrono::microseconds duration, std::optional<std::string> workflow);

class DebugDataServiceImpl final : public DebugDataService {
public:
  // Without the platform and version providers getInitialDebugData fails with a StateError.
  explicit DebugDataServiceImpl(std::shared_ptr<ConnectionTypeService> connectionTypeService,
                                std::shared_ptr<PlatformInformationProvider> platformInformation = nullptr,
                                std::shared_ptr<platform_information::AppVersionProvider> appVersion = nullptr)
      : connectionTypeService_(std::move(connectionTypeService)),
        platformInformation_(std::move(platformInformation)),
        appVersion_(std::move(appVersion)) {}
  QCoro::Task<DebugPlatformInfo> getInitialDebugData() override;
  Stream<std::optional<DebugDeviceInfo>> deviceInfoStream() const override { return deviceInfo_.stream(); }
  Stream<DurationRecord> durationStream() const override { return durations_.stream(); }
  void updateDeviceInfo(std::optional<DeviceConfiguration> configuration) override;
  void updateOperationDuration(int numberOfDataPoints, std::chrono::microseconds duration,
                               std::optional<std::string> workflow = std::nullopt) override;

private:
  std::shared_ptr<ConnectionTypeService> connectionTypeService_;
  std::shared_ptr<PlatformInformationProvider> platformInformation_;
  std::shared_ptr<platform_information::AppVersionProvider> appVersion_;
  BroadcastSubject<std::optional<DebugDeviceInfo>> deviceInfo_;
  BroadcastSubject<DurationRecord> durations_;
};

// Needs ConnectionTypeService, PlatformInformationProvider and AppVersionProvider registered.
void addDebugDataService(ioc::ServiceCollection& services);

}  // namespace halvex
