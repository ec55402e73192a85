/*
 * Works on a device configuration with what the opening device view supplies: its device, script
 * executor, debug flag and user. One function runs a script and returns the data points it
 * changed, another builds the profile UI model, and a third turns a single edit into a change
 * without any script. All three take the configuration as an argument, so a workflow can pass its
 * own draft instead of the view's current one. `FixedDeviceViewAccess` supplies the same inputs
 * from stored values.
 */
#include "ui/workflows/frame/device_view_access.h"

#include <cmath>

#include "application/use_cases/value_editing/affected_device_properties_calculator.h"

namespace halvex::ui::workflows {

std::optional<PropertyToValueMap> runBeforeWriteScript(const DeviceViewAccess& access, const DeviceConfiguration& configuration,
                                                       const std::string& script, const std::vector<std::string>& outputs) {
  auto executor = access.javaScriptExecutor();
  // Callers get the same nullopt for a missing executor, an empty output list and a script that
  // changed nothing, so they cannot tell these cases apart.
  if (!executor || outputs.empty()) return std::nullopt;
  const auto inputs = access.uiModelInputs();
  const auto device = access.device();
  AffectedDevicePropertiesCalculator::Request request;
  // The script sets its outputs; they are also the variables it is given.
  request.inputNames = outputs;
  request.outputNames = outputs;
  request.debugModeActive = inputs.debugModeActive;
  // A missing device or missing metadata counts as not powered.
  request.isDevicePowered = device && device->metadata() && device->metadata()->isPowered();
  request.rule = script;
  request.user = inputs.user;
  auto changes = AffectedDevicePropertiesCalculator(std::move(executor)).computeAffectedProperties(configuration, request);
  if (changes.empty()) return std::nullopt;
  return changes;
}

// The device and its metadata must be present here, unlike in `runBeforeWriteScript`. A missing
// executor is replaced by a fresh one, so the model can be built without the view providing any.
ProfileUiModel buildProfileUiModel(const DeviceViewAccess& access, const DeviceConfiguration& configuration) {
  const auto device = access.device();
  auto executor = access.javaScriptExecutor();
  if (!executor) executor = std::make_shared<JavaScriptExecutor>();
  const auto inputs = access.uiModelInputs();
  BuildProfileUiModelUseCase::Input input(executor, configuration, device->uiProfile(), device->metadata()->isPowered(),
                                          inputs.unitSettings);
  input.debugModeActive = inputs.debugModeActive;
  input.areWorkflowsEnabledForDemoMode = inputs.areWorkflowsEnabledForDemoMode;
  input.isSimulatedConnection = inputs.isSimulatedConnection;
  input.user = inputs.user;
  return BuildProfileUiModelUseCase(std::move(input), inputs.rounder).execute();
}

std::optional<PropertyToValueMap> directPropertyChange(const DeviceConfiguration& base, const DisplayParameter& parameter,
                                                       const ParameterValue& value) {
  const auto property = parameter.property();
  if (!property) return std::nullopt;
  std::optional<DevicePropertyValue> newValue;
  if (const auto* number = std::get_if<double>(&value)) {
    if (!std::isfinite(*number)) return std::nullopt;
    // For an options list the number is a position, not the value to write. With option values 10,
    // 20 and 30, position 1 writes 20, while 3 or -1 gives nullopt.
    if (parameter.enumValues) {
      const auto position = static_cast<std::size_t>(*number);
      if (*number < 0 || position >= parameter.enumValues->size()) return std::nullopt;
      newValue = NumberPropertyValue{static_cast<double>((*parameter.enumValues)[position].first)};
    } else {
      newValue = NumberPropertyValue{*number};
    }
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    newValue = StringPropertyValue{*text};
  }
  // `newValue` is still empty when the input was neither a number nor a text. A value equal to the
  // one in `base` also ends here, so a returned map always holds a real change.
  if (!newValue || base.getValue(*property) == newValue) return std::nullopt;
  return PropertyToValueMap{{*property, *newValue}};
}

FixedDeviceViewAccess::FixedDeviceViewAccess(HalvexDevicePtr device, DeviceConfiguration configuration,
                                             std::shared_ptr<DeviceServices> services,
                                             std::shared_ptr<IJavaScriptExecutor> executor, ProfileUiModelInputs inputs)
    : device_(std::move(device)), configuration_(std::move(configuration)), services_(std::move(services)),
      executor_(executor ? std::move(executor) : std::make_shared<JavaScriptExecutor>()), inputs_(std::move(inputs)) {
  // Filled in here so that `uiModelInputs()` hands out a rounder every time; the constant locale
  // keeps formatted numbers independent of the machine.
  if (!inputs_.rounder) inputs_.rounder = std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); });
}

// Besides being recorded, the written configuration replaces the held one, so the next workflow on
// this view starts from it.
void FixedDeviceViewAccess::onWorkflowSuccess(const DeviceConfiguration& configuration) {
  successes_.push_back(configuration);
  configuration_ = configuration;
}

}  // namespace halvex::ui::workflows
