#pragma once
#include <memory>

#include "ui/device_view/device_cubit.h"
#include "ui/workflows/frame/device_view_access.h"

namespace halvex::ui {

// The device view as the workflows it opens see it: its device, current configuration, rules,
// units and user, its value editing, its device services; a workflow's result becomes its
// current configuration.
class DeviceCubitViewAccess final : public workflows::DeviceViewAccess {
public:
  explicit DeviceCubitViewAccess(std::shared_ptr<DeviceCubit> cubit) : cubit_(std::move(cubit)) {}
  HalvexDevicePtr device() const override { return cubit_->state().device; }
  DeviceConfiguration deviceConfiguration() const override { return cubit_->state().currentDeviceConfiguration; }
  std::shared_ptr<IJavaScriptExecutor> javaScriptExecutor() const override { return cubit_->javaScriptExecutor(); }
  workflows::ProfileUiModelInputs uiModelInputs() const override;
  std::optional<PropertyToValueMap> propertyChanged(const DeviceConfiguration& base, const DisplayParameter& parameter,
                                                    const ParameterValue& value) const override;
  // How a workflow's edit is taken beyond the device view's own editing.
  struct EditRules {
    bool returnEmptyString = false;  // a cleared text clears the data point
    bool returnIfSameValue = false;  // the affected data points also when the value stays
  };
  std::optional<PropertyToValueMap> propertyChanged(const DeviceConfiguration& base, const DisplayParameter& parameter,
                                                    const ParameterValue& value, EditRules rules) const;
  // The user's units: the numbers a workflow's cards show and take.
  units::UnitSettings unitSettings() const { return cubit_->state().unitSettings; }
  std::shared_ptr<DeviceServices> deviceServices() const override { return cubit_->deviceServices(); }
  void onWorkflowSuccess(const DeviceConfiguration& configuration) override;
  const std::shared_ptr<DeviceCubit>& cubit() const { return cubit_; }

private:
  std::shared_ptr<DeviceCubit> cubit_;
};

}  // namespace halvex::ui
