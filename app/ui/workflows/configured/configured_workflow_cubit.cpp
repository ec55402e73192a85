/*
 * Holds the progress of a profile-described workflow: its edits, its position and its write flags.
 * An edit is merged into the change map, the shown configuration is recomputed from it, and the UI
 * model is rebuilt from that configuration. The steps are looked up in that model on each call, so
 * the step pointer indexes a list that an edit can change. State changes go out through publish(),
 * and the end of the workflow is filed as completed or cancelled depending on whether the success
 * step was reached.
 */
#include "ui/workflows/configured/configured_workflow_cubit.h"

#include <algorithm>

#include "ui/workflows/frame/workflow_ids.h"

namespace halvex::ui::workflows {

// Gives an empty list when the profile has no workflows or none bears this name; callers then see
// no current step.
std::vector<ConfiguredWorkflowStepsUiModel> ConfiguredWorkflowState::stepsUiModel() const {
  if (!profileUiModel.configuredWorkflowUiModels) return {};
  for (const auto& workflow : *profileUiModel.configuredWorkflowUiModels)
    if (workflow.name == workflowName) return workflow.steps;
  return {};
}

std::optional<ConfiguredWorkflowStepsUiModel> ConfiguredWorkflowState::currentStep() const {
  const auto steps = stepsUiModel();
  // The pointer is checked on each call because a rebuilt model may have fewer steps than before.
  if (currentStepPointer < 0 || currentStepPointer >= static_cast<int>(steps.size())) return std::nullopt;
  return steps[static_cast<std::size_t>(currentStepPointer)];
}

// Relies on the configuration steps coming first. With configuration, configuration, write,
// success the count is 2, so this is true at pointer 1.
bool ConfiguredWorkflowState::isLastConfigurationStep() const {
  const auto steps = stepsUiModel();
  const auto count = std::count_if(steps.begin(), steps.end(), [](const auto& step) {
    return step.type == ConfigurableWorkflowStepType::configuration;
  });
  return count == currentStepPointer + 1;
}

// Closing is blocked from the moment the write step is entered, even before the flow reports; only
// a pause or an error opens it again.
bool ConfiguredWorkflowState::closeEnabled() const {
  const auto step = currentStep();
  return !(step && step->type == ConfigurableWorkflowStepType::write && !writingError && !writingPaused);
}

// An edit taken back stays in the collected map but is dropped here: a value changed from 5 to 7
// and back to 5 is not written.
PropertyToValueMap ConfiguredWorkflowState::changesToWrite() const {
  PropertyToValueMap real;
  for (const auto& [property, value] : deviceConfigurationChanges)
    if (deviceConfiguration.getValue(property) != value) real.set(property, value);
  return real;
}

// Narrower than changesToWrite(): a changed property counts only if it is an input of a parameter
// in a configuration step, so a change to some other property does not count by itself.
bool ConfiguredWorkflowState::hasUnsavedChanges() const {
  std::vector<DeviceProperty> inputs;
  for (const auto& step : stepsUiModel()) {
    if (step.type != ConfigurableWorkflowStepType::configuration) continue;
    for (const auto& section : step.sections)
      for (const auto& parameter : section.parameters)
        for (const auto& property : parameter.displayParameter.inputDeviceProperties) inputs.push_back(property);
  }
  for (const auto& [property, value] : deviceConfigurationChanges) {
    if (std::find(inputs.begin(), inputs.end(), property) == inputs.end()) continue;
    // A data point the starting configuration lacks counts as changed.
    if (deviceConfiguration.getValue(property) != value) return true;
  }
  return false;
}

// The base class reads the access pointer before it is moved into access_. The events must
// therefore use access_, which has to stay declared ahead of them.
ConfiguredWorkflowCubit::ConfiguredWorkflowCubit(std::shared_ptr<DeviceViewAccess> access, std::string workflowName,
                                                 std::shared_ptr<cloud::LogSearchEventsService> logSearch)
    : SafeCubit(ConfiguredWorkflowState(access->deviceConfiguration(),
                                        buildProfileUiModel(*access, access->deviceConfiguration()), workflowName)),
      access_(std::move(access)),
      events_(WorkflowEvents::forDeviceView(workflow_id::configuredWorkflow(workflowName), *access_, std::move(logSearch))) {
  // A workflow made of the success step alone has no step change that would file the completion,
  // so it is filed here.
  const auto steps = state().stepsUiModel();
  if (steps.size() == 1 && steps.front().type == ConfigurableWorkflowStepType::success) events_.completed();
}

// Equality looks at the revision alone, so a state sent without this increment would compare equal
// to the one before it.
void ConfiguredWorkflowCubit::publish(ConfiguredWorkflowState next) {
  next.revision = state().revision + 1;
  emitState(std::move(next));
}

void ConfiguredWorkflowCubit::onPropertyChanged(const DisplayParameter& parameter, const ParameterValue& value) {
  if (isClosed()) return;
  auto changed = access_->propertyChanged(state().shownConfiguration(), parameter, value);
  if (!changed || changed->empty()) return;
  updateWithNewValues(*changed);
}

void ConfiguredWorkflowCubit::updateWithNewValues(const PropertyToValueMap& values) {
  auto changes = state().deviceConfigurationChanges;
  for (const auto& [property, value] : values) changes.set(property, value);
  DeviceConfiguration base = state().shownConfiguration();
  // Switching the cloud services off throws away every other edit of this workflow.
  for (const auto& [property, value] : changes) {
    if (property.name != "EnableCloudServices") continue;
    if (const auto* number = std::get_if<NumberPropertyValue>(&value); number && number->value == 0) {
      // With A=1 collected and EnableCloudServices set to 0, only the latter stays in the map. The
      // base also returns to the starting configuration, since the shown one already contains A=1.
      changes = PropertyToValueMap{{property, value}};
      base = state().deviceConfiguration;
    }
    // The loop must end here, because the assignment above replaced the map it was walking
    // through.
    break;
  }
  auto next = state();
  next.newDeviceConfiguration = base.updateProperties(changes);
  next.deviceConfigurationChanges = std::move(changes);
  next.profileUiModel = buildProfileUiModel(*access_, *next.newDeviceConfiguration);
  publish(std::move(next));
}

bool ConfiguredWorkflowCubit::isOnSuccessStep() const {
  const auto step = state().currentStep();
  return step && step->type == ConfigurableWorkflowStepType::success;
}

std::string ConfiguredWorkflowCubit::currentStepName() const {
  const auto step = state().currentStep();
  return step ? toString(step->type) : toString(ConfigurableWorkflowStepType::configuration);
}

void ConfiguredWorkflowCubit::onNextStep() {
  if (isClosed()) return;
  const auto count = static_cast<int>(state().stepsUiModel().size());
  if (state().currentStepPointer < count - 1) {
    auto next = state();
    ++next.currentStepPointer;
    publish(std::move(next));
  }
  // Checked after publishing, so it sees the step just entered.
  if (isOnSuccessStep()) events_.completed();
}

// On the first step the state does not move; only the cancellation is filed, and leaving the
// screen is up to the caller.
void ConfiguredWorkflowCubit::onBack() {
  if (isClosed()) return;
  if (state().currentStepPointer == 0) {
    events_.cancelled(currentStepName());
    return;
  }
  auto next = state();
  --next.currentStepPointer;
  publish(std::move(next));
}

void ConfiguredWorkflowCubit::onClose() {
  if (isClosed()) return;
  if (!isOnSuccessStep()) events_.cancelled(currentStepName());
}

void ConfiguredWorkflowCubit::setWriteFlags(bool writing, bool paused, bool error) {
  auto next = state();
  next.writing = writing;
  next.writingPaused = paused;
  next.writingError = error;
  publish(std::move(next));
}

void ConfiguredWorkflowCubit::onWriting() { setWriteFlags(true, false, false); }
void ConfiguredWorkflowCubit::onWritePaused() { setWriteFlags(false, true, false); }
void ConfiguredWorkflowCubit::onWriteError() { setWriteFlags(false, false, true); }

void ConfiguredWorkflowCubit::onWritingSuccess() {
  // The flags are cleared while the write step is still current, so the success step does not
  // start with a leftover pause or error.
  setWriteFlags(false, false, false);
  onNextStep();
}

}  // namespace halvex::ui::workflows
