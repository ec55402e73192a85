#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/communication_state/communication_state_repository.h"
#include "application/device_connection/connection_holders.h"
#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/device/device_communication_error.h"
#include "device_communication/device/device_services.h"
#include "shared/ioc/service_provider.h"
#include "ui/manufacturing_tool/manufacturing_device_model.h"
#include "ui/manufacturing_tool/manufacturing_tool_workflows_cubit.h"

namespace halvex::ui {

// What every step of a run takes from the locator, replaceable in tests.
struct ManufacturingStepServices {
  std::function<DeviceServices(std::shared_ptr<DeviceConnector>)> makeDeviceServices;
  std::shared_ptr<CommunicationStateRepository> communicationState;  // none: always allowed
  std::shared_ptr<OperationStatusTracker> tracker;
  std::shared_ptr<usb::AngleCorrectionServices> angleCorrection;
  std::shared_ptr<cloud::LogSearchEventsService> logSearch;
  std::shared_ptr<const units::LocalizedNumberRounder> rounder;  // none: the locator's
  // The profile-model inputs of a read device (debug mode, units, user, demo workflows).
  std::function<QCoro::Task<DataForProfileUiModel>(HalvexDevicePtr, DeviceConfiguration)> buildModel;

  static ManufacturingStepServices fromLocator(ioc::ServiceProvider& locator);
  CommunicationState communication() const {
    return communicationState ? communicationState->communicationState() : CommunicationState::allowed;
  }
};

// Errors of a step compare by the exception object they hold.
bool sameError(const std::optional<DeviceCommunicationError>& a, const std::optional<DeviceCommunicationError>& b);

// The read step's refusals: a device that does not belong to the entry or cannot be run.
class ManufacturingToolConnectDeviceException : public DeviceCommunicationException {
public:
  ManufacturingToolConnectDeviceException() : DeviceCommunicationException(std::nullopt) {}
};
class IncorrectDeviceConnectedException final : public ManufacturingToolConnectDeviceException {};
class AlreadyWrittenDeviceConnectedException final : public ManufacturingToolConnectDeviceException {};
class DeviceUnsupportedException final : public ManufacturingToolConnectDeviceException {};
class FirmwareTooLowException final : public ManufacturingToolConnectDeviceException {};

// Whether a device's firmware is recent enough for the manufacturing tool: version 2.06 and later,
// compared as (major, minor). A configuration without a text "Firmware" value passes.
class IsFirmwareSupportedUseCase {
public:
  explicit IsFirmwareSupportedUseCase(const DeviceConfiguration& configuration) : configuration_(configuration) {}
  bool execute() const;
  static bool isSupported(const std::string& firmwareText);

private:
  const DeviceConfiguration& configuration_;
};

// The failure a result carries, or the general one when it carries none.
template <typename T>
DeviceCommunicationError errorOf(const Result<T, DeviceCommunicationError>& result) {
  if (result.isError() && result.errorResponse()) return *result.errorResponse();
  return DeviceCommunicationError::of(GeneralDeviceCommunicationException());
}

// A step's state after a failed bus operation: paused for a cancellation, else in error with it.
template <typename State>
State pausedOrFailed(State state, const DeviceCommunicationError& error) {
  if (error.is<usb::UserCanceledCommunicationException>()) {
    state.kind = State::Kind::paused;
    state.error.reset();
  } else {
    state.kind = State::Kind::error;
    state.error = error;
  }
  return state;
}

// What every step's state holder does with the bus: the communication-state subscription that
// ends with the step, and the pause or error after a failed bus operation.
template <typename State>
class ManufacturingStepCubit : public SafeCubit<State> {
public:
  void close() override {
    communication_.cancel();
    SafeCubit<State>::close();
  }

protected:
  using SafeCubit<State>::SafeCubit;

  // Follows the communication state until the step closes; without a repository nothing changes.
  void listenToCommunication(const std::shared_ptr<CommunicationStateRepository>& repository,
                             std::function<void(CommunicationState)> onChange) {
    if (repository) communication_ = repository->communicationStateStream().listen(std::move(onChange));
  }
  // A blocked bus cancels the running operation through the shared tracker.
  void cancelWhenBlocked(const std::shared_ptr<CommunicationStateRepository>& repository,
                         std::shared_ptr<OperationStatusTracker> tracker) {
    listenToCommunication(repository, [tracker](CommunicationState c) {
      if (c == CommunicationState::blocked && tracker) tracker->status = OperationStatus::cancelled;
    });
  }
  void pauseOrFail(const DeviceCommunicationError& error) { this->emitState(pausedOrFailed(this->state(), error)); }
  // Paused without an error: the bus is held or the operator cancelled.
  void pause() {
    State next = this->state();
    next.kind = State::Kind::paused;
    next.error.reset();
    this->emitState(std::move(next));
  }

private:
  Subscription communication_;
};

// A step that runs one workflow of the entry: that workflow's status in the run's list.
template <typename State>
class ManufacturingWorkflowStepCubit : public ManufacturingStepCubit<State> {
protected:
  ManufacturingWorkflowStepCubit(State initial, ManufacturingToolWorkflow workflow)
      : ManufacturingStepCubit<State>(std::move(initial)), workflow_(workflow) {}

  // The master-detail state without an error, the step's workflow at `status`.
  void setStatus(ManufacturingToolWorkflowStatus status) {
    State next = this->state();
    next.kind = State::Kind::masterDetail;
    next.error.reset();
    next.workflows = workflows_with_status::withStatus(next.workflows, workflow_, status);
    this->emitState(std::move(next));
  }
  bool isFirstWorkflow() const {
    const auto& list = this->state().workflows;
    return !list.empty() && list.front().workflow == workflow_;
  }

private:
  ManufacturingToolWorkflow workflow_;
};

struct ManufacturingToolReadConfigurationState {
  enum class Kind { reading, paused, error, successful };
  Kind kind = Kind::reading;
  WorkflowsWithStatus workflows;
  std::optional<DeviceCommunicationError> error;
  std::optional<CorrelationId> correlationId;
  DeviceMetadataPtr metadata;
  std::optional<DataForProfileUiModel> model;
  bool operator==(const ManufacturingToolReadConfigurationState& o) const;
  static ManufacturingToolReadConfigurationState of(Kind kind, WorkflowsWithStatus workflows,
                                                    std::optional<DeviceCommunicationError> error = std::nullopt,
                                                    std::optional<CorrelationId> correlationId = std::nullopt,
                                                    DeviceMetadataPtr metadata = nullptr,
                                                    std::optional<DataForProfileUiModel> model = std::nullopt) {
    ManufacturingToolReadConfigurationState s;
    s.kind = kind;
    s.workflows = std::move(workflows);
    s.error = std::move(error);
    s.correlationId = std::move(correlationId);
    s.metadata = std::move(metadata);
    s.model = std::move(model);
    return s;
  }
};

// The read step: connects, refuses a wrong or finished device, reads everything, checks that it
// can be pre-commissioned and whether it takes angle correction.
class ManufacturingToolReadConfigurationCubit final : public ManufacturingStepCubit<ManufacturingToolReadConfigurationState> {
public:
  ManufacturingToolReadConfigurationCubit(ManufacturingStepServices services, WorkflowsWithStatus workflows,
                                          manufacturing::ProductionFile productionFile,
                                          std::shared_ptr<usb::UsbDeviceConnector> connector);
  QCoro::Task<void> onRead();

private:
  void fail(DeviceCommunicationError error, DeviceMetadataPtr metadata,
            std::optional<CorrelationId> correlationId = std::nullopt);

  ManufacturingStepServices s_;
  WorkflowsWithStatus workflows_;
  manufacturing::ProductionFile productionFile_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
};

// A service of the locator, or none when it is not registered.
template <typename T>
std::shared_ptr<T> optionalManufacturingService(ioc::ServiceProvider& locator) {
  try {
    return locator.get<T>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace halvex::ui
