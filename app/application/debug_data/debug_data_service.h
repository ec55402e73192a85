#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "device_communication/device/connection/connection_holders.h"
#include "domain/workflows/device_configuration.h"
#include "shared/async/stream.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

// What the statistics overlay shows of the connected device.
struct DebugDeviceInfo {
  ConnectionType connectionType;
  bool isPowered = false;
  DeviceProfilePtr deviceProfile;
  DeviceProfileOrigin deviceProfileOrigin = DeviceProfileOrigin::assets;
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
  explicit DebugDataServiceImpl(std::shared_ptr<ConnectionTypeService> connectionTypeService)
      : connectionTypeService_(std::move(connectionTypeService)) {}
  Stream<std::optional<DebugDeviceInfo>> deviceInfoStream() const override { return deviceInfo_.stream(); }
  Stream<DurationRecord> durationStream() const override { return durations_.stream(); }
  void updateDeviceInfo(std::optional<DeviceConfiguration> configuration) override;
  void updateOperationDuration(int numberOfDataPoints, std::chrono::microseconds duration,
                               std::optional<std::string> workflow = std::nullopt) override;

private:
  std::shared_ptr<ConnectionTypeService> connectionTypeService_;
  BroadcastSubject<std::optional<DebugDeviceInfo>> deviceInfo_;
  BroadcastSubject<DurationRecord> durations_;
};

// Needs ConnectionTypeService registered.
void addDebugDataService(ioc::ServiceCollection& services);

}  // namespace halvex
