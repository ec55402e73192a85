#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/debug_data/debug_data_service.h"
#include "application/device_data/device_data_service.h"
#include "shared/results/result.h"
#include "application/platform/platform_services.h"
#include "application/log_search/log_search_events_service.h"
#include "domain/device/connection_type.h"
#include "device_communication/device/halvex_device.h"
#include "halvex_logging/logger.h"
#include "shared/async/stream.h"
#include "shared/logging/performance/performance_metrics_logger.h"

namespace halvex {

// A link-specific clean-up step that runs once the device I/O has succeeded.
class OnAfterCommunicationBehavior {
public:
  virtual ~OnAfterCommunicationBehavior() = default;
  virtual QCoro::Task<void> execute() = 0;
};
using OnAfterCommunicationBehaviorPtr = std::shared_ptr<OnAfterCommunicationBehavior>;

class DisconnectAfterReadBehavior final : public OnAfterCommunicationBehavior {
public:
  explicit DisconnectAfterReadBehavior(std::shared_ptr<DeviceConnector> connector) : connector_(std::move(connector)) {}
  QCoro::Task<void> execute() override;

private:
  std::shared_ptr<DeviceConnector> connector_;
};

class DisconnectAfterWriteBehavior final : public OnAfterCommunicationBehavior {
public:
  DisconnectAfterWriteBehavior(std::shared_ptr<DeviceConnector> connector, bool flag)
      : connector_(std::move(connector)), flag_(flag) {}
  QCoro::Task<void> execute() override;

private:
  std::shared_ptr<DeviceConnector> connector_;
  bool flag_;
};

// Re-validates the device state after a read of an NXP-tagged powered NFC device on the phone
// platforms; on the desktop the check never applies and answers false.
class DeviceStateAfterCommunicationValidAfterReadBehavior final : public OnAfterCommunicationBehavior {
public:
  DeviceStateAfterCommunicationValidAfterReadBehavior(HalvexDevicePtr device, std::shared_ptr<DeviceConnector> connector,
                                                      Stream<ConnectionState> connectionStates,
                                                      std::function<void()> onConnectionLost,
                                                      std::function<void()> onReapproach,
                                                      std::function<void()> onReconnected);
  QCoro::Task<void> execute() override;
  QCoro::Task<bool> check();

private:
  HalvexDevicePtr device_;
  std::shared_ptr<DeviceConnector> connector_;
  Stream<ConnectionState> connectionStates_;
  std::function<void()> onConnectionLost_, onReapproach_, onReconnected_;
};

struct DeviceServicesDependencies {
  std::shared_ptr<DeviceConnector> deviceConnector;
  std::shared_ptr<cloud::LogSearchEventsService> logSearchEventsService;
  std::shared_ptr<DeviceDataService> deviceDataService;
  std::shared_ptr<WakelockService> wakelockService;
  std::shared_ptr<DebugDataService> debugDataService;
  // The process-wide performance metrics, when a flow keeps them.
  std::shared_ptr<logging::PerformanceMetricsLoggerProvider> performanceMetrics;
  logging::LoggerPtr logger;  // "DeviceServices" unless given
};

struct ReadOptions {
  std::optional<CorrelationId> correlationId{};
  // Makes no operation-duration record; the read is logged and published as any other.
  bool isWriteFlow = false;
  bool suppressLogSearchEvent = false;
  std::optional<std::string> workflow{};
  // A read of the write flow around its write: the write publishes what it wrote, so this read
  // publishes nothing (one upload per write).
  bool publishedByWrite = false;
};

// The one entry through which flows talk to a connected device, whatever the link. Link failures
// (DeviceCommunicationException) become error results after the connector has translated them;
// every other exception passes through.
class DeviceServices {
public:
  explicit DeviceServices(DeviceServicesDependencies dependencies);
  // The collaborators from the global locator.
  static DeviceServices withConnector(std::shared_ptr<DeviceConnector> connector);

  QCoro::Task<Result<HalvexDevicePtr, DeviceCommunicationError>> connectToDevice(
      std::optional<CorrelationId> correlationId = std::nullopt, std::optional<std::string> workflow = std::nullopt);
  QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> readConfiguration(
      HalvexDevicePtr device, std::vector<OnAfterCommunicationBehaviorPtr> behaviors, std::vector<DeviceProperty> properties,
      ReadOptions options = {});
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> writeConfiguration(
      std::optional<CorrelationId> correlationId, HalvexDevicePtr device, PropertyToValueMap values,
      std::vector<OnAfterCommunicationBehaviorPtr> behaviors, std::optional<std::string> workflow,
      bool suppressLogSearchEvent = false);
  QCoro::Task<void> disconnectFromDevice();
  const std::shared_ptr<DeviceConnector>& connector() const { return d_.deviceConnector; }

private:
  struct Frame;
  std::pair<int, std::chrono::microseconds> operationCount(int fallbackCount, std::chrono::microseconds fallbackDuration) const;
  QCoro::Task<DeviceCommunicationError> reportFailure(std::string what, DeviceCommunicationError error, Frame& frame,
                                                      std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                                      HalvexDeviceOperation operation, std::optional<std::string> workflow);

  DeviceServicesDependencies d_;
};

}  // namespace halvex
