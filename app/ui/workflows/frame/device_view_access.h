#pragma once
#include <memory>
#include <optional>

#include "application/javascript/javascript_context_factory.h"
#include "application/javascript/javascript_executor.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "device_communication/device/device_services.h"
#include "device_communication/device/halvex_device.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "domain/units/unit.h"
#include "domain/workflows/device_configuration.h"

namespace halvex::ui::workflows {

// The device view's inputs for building profile UI models.
struct ProfileUiModelInputs {
  units::UnitSettings unitSettings;
  bool debugModeActive = false;
  bool areWorkflowsEnabledForDemoMode = false;
  bool isSimulatedConnection = false;
  std::optional<JsUserIdentity> user;
  // The user's number formatting; the locator's operating-system locale when none.
  std::shared_ptr<const units::LocalizedNumberRounder> rounder;
};

// Everything a workflow takes from the device view that opened it. The device view's state
// holder implements it (or hands an adapter); tests and the gallery use `FixedDeviceViewAccess`.
class DeviceViewAccess {
public:
  virtual ~DeviceViewAccess() = default;
  virtual HalvexDevicePtr device() const = 0;
  // The device view's current configuration.
  virtual DeviceConfiguration deviceConfiguration() const = 0;
  virtual std::shared_ptr<IJavaScriptExecutor> javaScriptExecutor() const = 0;
  virtual ProfileUiModelInputs uiModelInputs() const = 0;
  // The device view's value editing: every data point an edit of `parameter` to `value` affects
  // on top of `base` (through the profile's rule); none when nothing changes. `value` is the
  // entered number or text, or an option's position.
  virtual std::optional<PropertyToValueMap> propertyChanged(const DeviceConfiguration& base, const DisplayParameter& parameter,
                                                            const ParameterValue& value) const = 0;
  // Device services on the current connection; none while no connector is known.
  virtual std::shared_ptr<DeviceServices> deviceServices() const = 0;
  // A workflow wrote `configuration`: the device view shows it.
  virtual void onWorkflowSuccess(const DeviceConfiguration& configuration) = 0;
};

// The profile UI model of `configuration` the way the device view builds its own.
ProfileUiModel buildProfileUiModel(const DeviceViewAccess& access, const DeviceConfiguration& configuration);

// A workflow's before-write script on `configuration` with the device view's debug flag, powered
// state and user: the data points it sets among `outputs` with their new values; none when it
// sets nothing or fails.
std::optional<PropertyToValueMap> runBeforeWriteScript(const DeviceViewAccess& access, const DeviceConfiguration& configuration,
                                                       const std::string& script, const std::vector<std::string>& outputs);

// Edits without a profile rule: the parameter's one data point takes the value (a number, a text,
// or for an options list the option's value at that position). Nothing when it would not change.
std::optional<PropertyToValueMap> directPropertyChange(const DeviceConfiguration& base, const DisplayParameter& parameter,
                                                       const ParameterValue& value);

// A device view that does not change: fixed device, configuration and services; edits go
// through `directPropertyChange`; successes are recorded. Numbers are formatted for "en-US"
// unless the inputs carry a rounder.
class FixedDeviceViewAccess : public DeviceViewAccess {
public:
  FixedDeviceViewAccess(HalvexDevicePtr device, DeviceConfiguration configuration,
                        std::shared_ptr<DeviceServices> services = nullptr,
                        std::shared_ptr<IJavaScriptExecutor> executor = nullptr, ProfileUiModelInputs inputs = {});
  HalvexDevicePtr device() const override { return device_; }
  DeviceConfiguration deviceConfiguration() const override { return configuration_; }
  std::shared_ptr<IJavaScriptExecutor> javaScriptExecutor() const override { return executor_; }
  ProfileUiModelInputs uiModelInputs() const override { return inputs_; }
  std::optional<PropertyToValueMap> propertyChanged(const DeviceConfiguration& base, const DisplayParameter& parameter,
                                                    const ParameterValue& value) const override {
    return directPropertyChange(base, parameter, value);
  }
  std::shared_ptr<DeviceServices> deviceServices() const override { return services_; }
  void onWorkflowSuccess(const DeviceConfiguration& configuration) override;
  const std::vector<DeviceConfiguration>& successes() const { return successes_; }

private:
  HalvexDevicePtr device_;
  DeviceConfiguration configuration_;
  std::shared_ptr<DeviceServices> services_;
  std::shared_ptr<IJavaScriptExecutor> executor_;
  ProfileUiModelInputs inputs_;
  std::vector<DeviceConfiguration> successes_;
};

}  // namespace halvex::ui::workflows
