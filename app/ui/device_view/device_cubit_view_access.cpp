/*
 * Lets workflows work on a device view's cubit: the inputs for their UI models and their edits are
 * taken from the cubit's state at the moment of the call, and no copy is kept here. An edit runs
 * through DevicePropertyChangedUseCase on the configuration the caller passes as base, not on the
 * cubit's current one. A finished workflow hands its configuration back to the cubit, unless that
 * has closed.
 */
#include "ui/device_view/device_cubit_view_access.h"

#include "application/use_cases/value_editing/device_property_changed_use_case.h"

namespace halvex::ui {

workflows::ProfileUiModelInputs DeviceCubitViewAccess::uiModelInputs() const {
  const auto& st = cubit_->state();
  workflows::ProfileUiModelInputs inputs;
  inputs.unitSettings = st.unitSettings;
  inputs.debugModeActive = st.debugModeActive;
  inputs.areWorkflowsEnabledForDemoMode = st.areWorkflowsEnabledForDemoMode;
  inputs.isSimulatedConnection = cubit_->connectionType() == ConnectionType::simulation;
  inputs.user = jsUserIdentityOf(st.user);
  inputs.rounder = cubit_->rounder();
  return inputs;
}

std::optional<PropertyToValueMap> DeviceCubitViewAccess::propertyChanged(const DeviceConfiguration& base,
                                                                         const DisplayParameter& parameter,
                                                                         const ParameterValue& value) const {
  return propertyChanged(base, parameter, value, EditRules{});
}

std::optional<PropertyToValueMap> DeviceCubitViewAccess::propertyChanged(const DeviceConfiguration& base,
                                                                         const DisplayParameter& parameter,
                                                                         const ParameterValue& value, EditRules rules) const {
  ScriptValue entered;
  // With enumValues set, an entered 2.0 becomes the integer 2; without it the number stays the
  // double 2.0.
  if (const auto* number = std::get_if<double>(&value)) {
    // An option list takes the chosen position.
    entered = parameter.enumValues ? ScriptValue(static_cast<int64_t>(*number)) : ScriptValue(*number);
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    entered = *text;
  } else {
    // A value that is neither a number nor text ends here, before the use case is built.
    return std::nullopt;
  }
  const auto& st = cubit_->state();
  // Without metadata the device counts as not powered.
  DevicePropertyChangedUseCase::Input input{.isDevicePowered = st.device->metadata() && st.device->metadata()->isPowered(),
                                            .configuration = base,
                                            .parameter = parameter};
  input.debugModeActive = st.debugModeActive;
  input.javaScriptExecutor = cubit_->javaScriptExecutor();
  input.unitSettings = st.unitSettings;
  input.user = st.user;
  input.newValue = std::move(entered);
  input.returnEmptyString = rules.returnEmptyString;
  input.returnIfSameValue = rules.returnIfSameValue;
  return DevicePropertyChangedUseCase(std::move(input)).execute();
}

void DeviceCubitViewAccess::onWorkflowSuccess(const DeviceConfiguration& configuration) {
  // A workflow can outlast the view; its result is then dropped.
  if (!cubit_->isClosed()) cubit_->onWorkflowSuccess(configuration);
}

}  // namespace halvex::ui
