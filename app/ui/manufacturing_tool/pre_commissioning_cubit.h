#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <QCoro/QCoroTask>

#include "application/javascript/javascript_executor.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "ui/manufacturing_tool/manufacturing_tool_steps.h"

namespace halvex::ui {

// One edit of a display parameter as the value-editing rules see it.
struct PropertyChangeRequest {
  const DataForProfileUiModel& model;
  const DeviceConfiguration& configuration;
  const DisplayParameter& parameter;
  std::variant<double, std::string> value;  // a number, a text or an option's label name
  bool returnIfSameValue = false;
  bool valueIsInBaseUnit = false;
};
// The data points an edit changes with their new values; none when nothing changes.
using PropertyChangedFunction = std::function<std::optional<PropertyToValueMap>(const PropertyChangeRequest&)>;

// The device view's value-editing rules (the profile's scripts decide what changes); a number is
// a value (or an option's position), a text a text or an option's label name.
PropertyChangedFunction ruleBasedPropertyChange(std::shared_ptr<IJavaScriptExecutor> executor);

// The entry's values applied to a copy of the read configuration, one parameter after the other.
class ApplyDisplayParameterChangesToDeviceConfigurationUseCase {
public:
  ApplyDisplayParameterChangesToDeviceConfigurationUseCase(DeviceConfiguration configuration,
                                                           std::vector<manufacturing::DisplayParameterChange> changes,
                                                           const DataForProfileUiModel& model,
                                                           PropertyChangedFunction propertyChanged)
      : configuration_(std::move(configuration)), changes_(std::move(changes)), model_(model),
        propertyChanged_(std::move(propertyChanged)) {}
  std::pair<PropertyToValueMap, DeviceConfiguration> execute() const;

private:
  DeviceConfiguration configuration_;
  std::vector<manufacturing::DisplayParameterChange> changes_;
  const DataForProfileUiModel& model_;
  PropertyChangedFunction propertyChanged_;
};

// The profile model of a configuration for the model's device, as the device view builds it.
// None for the rounder: the locale of the locator's operating-system service.
std::shared_ptr<const ProfileUiModel> buildProfileUiModel(const DataForProfileUiModel& model,
                                                          const DeviceConfiguration& configuration,
                                                          std::shared_ptr<IJavaScriptExecutor> executor,
                                                          std::shared_ptr<const units::LocalizedNumberRounder> rounder);

struct PreCommissioningState {
  enum class Kind { masterDetail, paused, error };
  Kind kind = Kind::masterDetail;
  FileSetup fileSetup;
  WorkflowsWithStatus workflows;
  DataForProfileUiModel model;
  DeviceConfiguration changedConfiguration;
  PropertyToValueMap changes;
  std::shared_ptr<const ProfileUiModel> profileUiModel;
  std::shared_ptr<const ProfileUiModel> changedProfileUiModel;
  std::optional<DeviceCommunicationError> error;

  bool isDone() const;
  bool isWriting() const;
  bool showDetailView() const { return !fileSetup.proceedAutomatically && !isDone() && !isWriting(); }
  bool operator==(const PreCommissioningState& o) const;
};

// Writes the entry's values, its bus address and its RS-485 module settings into the device.
class PreCommissioningCubit final : public ManufacturingWorkflowStepCubit<PreCommissioningState> {
public:
  struct Services {
    ManufacturingStepServices step;
    std::shared_ptr<usb::CommunicationModuleSettingsHandler> moduleSettings;
    std::shared_ptr<IJavaScriptExecutor> executor;
    PropertyChangedFunction propertyChanged;  // none: the profile's value-editing rules
  };
  PreCommissioningCubit(Services services, DataForProfileUiModel model, FileSetup setup, WorkflowsWithStatus workflows,
                        std::shared_ptr<usb::UsbDeviceConnector> connector);
  // Starts the write at once in an automatic run; call once after the owner is listening.
  void start();
  QCoro::Task<void> onWrite();
  // The data points the device took from the last write before the step stopped (none when the
  // write itself failed or has not run).
  const std::vector<std::string>& writtenDataPoints() const { return written_; }

private:
  // The written model's changes and profile models: what a finished write shows.
  void rebuildDone(const DataForProfileUiModel& model);
  bool shouldWriteRs485(const DataForProfileUiModel& model) const;

  Services s_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  bool writing_ = false;
  std::vector<std::string> written_;
};

}  // namespace halvex::ui
