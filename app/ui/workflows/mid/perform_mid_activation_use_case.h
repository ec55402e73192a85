#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "device_communication/device/device_communication_error.h"
#include "device_communication/device/device_services.h"
#include "domain/workflows/device_configuration.h"
#include "halvex_logging/logger.h"
#include "shared/results/result.h"

namespace halvex::mid {

// What the activation needs of the connected device.
class MidActivationDeviceIo {
public:
  virtual ~MidActivationDeviceIo() = default;
  // `activation`: the final write, which disconnects afterwards and records no log-search event.
  virtual QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> write(PropertyToValueMap values,
                                                                                 bool activation) = 0;
  // Reads exactly these data points, without a log-search event.
  virtual QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> read(std::vector<DeviceProperty> properties) = 0;
};

// The device I/O through DeviceServices, workflow "MID_ACTIVATION".
class DeviceServicesMidActivationIo final : public MidActivationDeviceIo {
public:
  DeviceServicesMidActivationIo(std::shared_ptr<DeviceServices> services, std::shared_ptr<DeviceConnector> connector,
                                HalvexDevicePtr device, CorrelationId correlationId)
      : services_(std::move(services)), connector_(std::move(connector)), device_(std::move(device)),
        correlationId_(std::move(correlationId)) {}
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> write(PropertyToValueMap values, bool activation) override;
  QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> read(std::vector<DeviceProperty> properties) override;

private:
  std::shared_ptr<DeviceServices> services_;
  std::shared_ptr<DeviceConnector> connector_;
  HalvexDevicePtr device_;
  CorrelationId correlationId_;
};

// Writes the parameters that become final, checks by reading them back that the device took them
// (three writes at most; data points the device does not hold are not read back), waits until 5 s
// have passed since the last write and writes the activation value. Succeeds with everything
// written; values that never match give NotAllValuesCouldBeWrittenToDeviceException. Every
// failure is logged with its cause.
class PerformMidActivationUseCase {
public:
  using Wait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
  static constexpr std::chrono::milliseconds kSettleTime{5000};
  static constexpr int kMaximumWrites = 3;

  PerformMidActivationUseCase(PropertyToValueMap activationValues, PropertyToValueMap changes,
                              std::shared_ptr<MidActivationDeviceIo> io, Wait wait = {});
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> execute();

private:
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> writeAndVerify();

  PropertyToValueMap activationValues_;
  PropertyToValueMap changes_;
  std::shared_ptr<MidActivationDeviceIo> io_;
  Wait wait_;
  std::chrono::system_clock::time_point latestWrite_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::mid
