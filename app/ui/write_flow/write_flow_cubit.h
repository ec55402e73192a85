#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/use_cases/device/abort_write_condition.h"
#include "ui/read_flow/device_flow_cubit.h"
#include "ui/read_flow/read_flow_cubit.h"
#include "ui/write_flow/write_flow_state.h"

namespace halvex::ui {

using CustomWrite = std::function<QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>>(
    std::shared_ptr<DeviceConnector>, HalvexDevicePtr)>;
using IsWriteAllowed = IsReadAllowed;

struct WriteFlowParameters {
  WriteFlowParameters(HalvexDevicePtr device, DeviceConfiguration configuration, PropertyToValueMap changes = {})
      : device(std::move(device)), configuration(std::move(configuration)), changes(std::move(changes)) {}

  HalvexDevicePtr device;             // as read before: its metadata is the expectation
  DeviceConfiguration configuration;  // as read before: its correlation id is used for every call
  PropertyToValueMap changes;
  std::optional<std::string> workflow;
  CustomWrite customWrite;
  std::optional<AbortWriteCondition> abortWriteCondition;
  IsWriteAllowed isWriteAllowed;
  bool skipReadAfterWrite = false;
  // Another device may be written; only together with `isWriteAllowed`, which must vouch for it.
  bool ignoreSerialNumber = false;
};

// Connects again, checks that the device is the one read (serial number, power state, the caller's
// check, the abort condition), writes the changes, reads back what a write may change, reports the
// merged configuration and publishes the written values, also when the read-back fails.
class WriteFlowCubit : public DeviceFlowCubit<WriteFlowState, ReadyToWrite, Writing, WriteError, WritePaused> {
public:
  static std::shared_ptr<WriteFlowCubit> create(DeviceFlowServices services, WriteFlowParameters parameters,
                                                logging::LoggerPtr logger = nullptr);
  ~WriteFlowCubit() override;

  QCoro::Task<void> onWrite();
  void close() override;

  bool communicationBlocked() const { return communicationBlocked_; }

private:
  WriteFlowCubit(DeviceFlowServices services, WriteFlowParameters parameters, logging::LoggerPtr logger);
  QCoro::Task<bool> connectToDevice();
  QCoro::Task<bool> performChecks(HalvexDevicePtr device);
  QCoro::Task<bool> refuse(HalvexDevicePtr device, DeviceCommunicationError error);
  QCoro::Task<std::optional<PropertyToValueMap>> writeChanges(HalvexDevicePtr device);
  QCoro::Task<std::optional<DeviceConfiguration>> readBack(HalvexDevicePtr device);
  void submitToLogSearch(DeviceMetadataPtr metadata, const DeviceCommunicationError& error);
  void onConnectionLost() override;
  void onCommunicationStateChanged(CommunicationState state) override;
  bool sameSerialNumber(const HalvexDevicePtr& device) const;

  WriteFlowParameters parameters_;
  DeviceConfiguration working_;
  HalvexDevicePtr connected_;
  logging::LoggerPtr logger_;
  bool communicationBlocked_ = false;
  bool actionOpen_ = false;
};

}  // namespace halvex::ui
