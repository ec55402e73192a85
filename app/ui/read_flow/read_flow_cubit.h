#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/async/stream.h"
#include "ui/read_flow/device_flow_cubit.h"
#include "ui/read_flow/read_flow_state.h"

namespace halvex::ui {

using CustomRead = std::function<QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>>(
    std::shared_ptr<DeviceConnector>, HalvexDevicePtr)>;
using IsReadAllowed =
    std::function<QCoro::Task<Result<bool, DeviceCommunicationError>>(std::shared_ptr<DeviceServices>, HalvexDevicePtr)>;

struct ReadFlowParameters {
  std::optional<std::vector<DeviceProperty>> properties;  // none: every data point of the profile
  std::optional<CorrelationId> correlationId;
  std::optional<std::string> workflow;
  CustomRead customRead;
  IsReadAllowed isReadAllowed;
};

// Connects to the device of the flow's connector, optionally checks it, reads its configuration and
// ends in success, error or pause. Cancel and lost communication pause; retry is onRead again.
class ReadFlowCubit : public DeviceFlowCubit<ReadFlowState, ReadyToRead, Reading, ReadError, ReadPaused> {
public:
  // Subscribes to the communication and connection states and starts the first read.
  static std::shared_ptr<ReadFlowCubit> create(DeviceFlowServices services, ReadFlowParameters parameters);
  ~ReadFlowCubit() override;

  QCoro::Task<void> onRead();
  void close() override;

  const HalvexDevicePtr& device() const { return device_; }

private:
  ReadFlowCubit(DeviceFlowServices services, ReadFlowParameters parameters);
  void onConnectionLost() override;
  void onCommunicationStateChanged(CommunicationState state) override;

  ReadFlowParameters parameters_;
  HalvexDevicePtr device_;
  bool actionOpen_ = false;
};

// A ready-made device check for workflows: the connected device must be the expected one, with
// the same power state.
namespace IsReadAllowedFunctions {
QCoro::Task<Result<bool, DeviceCommunicationError>> checkSerialNumberAndPowerState(HalvexDevicePtr connected,
                                                                                  HalvexDevicePtr expected);
}

}  // namespace halvex::ui
