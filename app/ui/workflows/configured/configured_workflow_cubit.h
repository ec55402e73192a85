#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/cubit/safe_cubit.h"
#include "ui/workflows/frame/device_view_access.h"
#include "ui/workflows/frame/workflow_events.h"

namespace halvex::ui::workflows {

struct ConfiguredWorkflowState {
  ConfiguredWorkflowState(DeviceConfiguration configuration, ProfileUiModel model, std::string name)
      : deviceConfiguration(std::move(configuration)), profileUiModel(model), initialProfileUiModel(std::move(model)),
        workflowName(std::move(name)) {}
  DeviceConfiguration deviceConfiguration;
  std::optional<DeviceConfiguration> newDeviceConfiguration;
  PropertyToValueMap deviceConfigurationChanges;
  ProfileUiModel profileUiModel;
  ProfileUiModel initialProfileUiModel;
  int currentStepPointer = 0;
  bool writing = false;
  bool writingPaused = false;
  bool writingError = false;
  std::string workflowName;
  // Counts emissions: the UI models have no equality of their own.
  int revision = 0;

  // The steps of this workflow in the newest UI model (visibility and values follow every change).
  std::vector<ConfiguredWorkflowStepsUiModel> stepsUiModel() const;
  std::optional<ConfiguredWorkflowStepsUiModel> currentStep() const;
  bool isLastConfigurationStep() const;
  bool closeEnabled() const;
  bool hasUnsavedChanges() const;
  // The collected changes that differ from the starting configuration: what the write step writes.
  PropertyToValueMap changesToWrite() const;
  // The configuration the parameters show.
  const DeviceConfiguration& shownConfiguration() const {
    return newDeviceConfiguration ? *newDeviceConfiguration : deviceConfiguration;
  }
  bool operator==(const ConfiguredWorkflowState& other) const { return revision == other.revision; }
};

// Runs a workflow that a UI profile describes: configuration steps collect edits, the write step
// writes them, the success step ends it.
class ConfiguredWorkflowCubit final : public SafeCubit<ConfiguredWorkflowState> {
public:
  ConfiguredWorkflowCubit(std::shared_ptr<DeviceViewAccess> access, std::string workflowName,
                          std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr);

  const std::string& workflowId() const { return events_.workflowId(); }
  void onPropertyChanged(const DisplayParameter& parameter, const ParameterValue& value);
  void onNextStep();
  void onBack();
  void onClose();
  void onWriting();
  void onWritePaused();
  void onWriteError();
  void onWritingSuccess();

private:
  void updateWithNewValues(const PropertyToValueMap& values);
  // Exactly one of the three holds while the write step runs.
  void setWriteFlags(bool writing, bool paused, bool error);
  void publish(ConfiguredWorkflowState next);
  std::string currentStepName() const;
  bool isOnSuccessStep() const;

  std::shared_ptr<DeviceViewAccess> access_;
  WorkflowEvents events_;
};

}  // namespace halvex::ui::workflows
