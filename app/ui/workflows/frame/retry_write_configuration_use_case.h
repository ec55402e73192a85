#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "device_communication/device/device_services.h"

namespace halvex::ui::workflows {

// Writes a configuration up to three times in a row, without a pause. A user cancellation ends it
// at once; after the third failure the general failure carries the last one as its root cause.
// With the connector given, each write ends with its disconnect-after-write step.
class RetryWriteConfigurationUseCase {
public:
  static constexpr int kAttempts = 3;
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> execute(std::optional<CorrelationId> correlationId,
                                                                           HalvexDevicePtr device,
                                                                           std::shared_ptr<DeviceServices> services,
                                                                           PropertyToValueMap changes, std::string workflowId,
                                                                           std::shared_ptr<DeviceConnector> connector);
};

}  // namespace halvex::ui::workflows
