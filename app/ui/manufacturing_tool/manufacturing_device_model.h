#pragma once
#include <optional>

#include "application/cloud_communication/halvex_cloud_user.h"
#include "device_communication/device/halvex_device.h"
#include "domain/units/unit.h"
#include "domain/workflows/device_configuration.h"

namespace halvex::ui {

// The connected device of a run with what its steps need to build its profile models: handed from
// the read step through the workflow steps (after pre-commissioning with what that step wrote).
struct ManufacturingDeviceModel {
  HalvexDevicePtr device;
  DeviceConfiguration configuration;
  bool debugModeActive = false;
  bool areWorkflowsEnabledForDemoMode = false;
  units::UnitSettings unitSettings;
  std::optional<cloud::HalvexCloudUserDto> user;

  ManufacturingDeviceModel copyWith(HalvexDevicePtr newDevice, DeviceConfiguration newConfiguration) const {
    ManufacturingDeviceModel m = *this;
    m.device = std::move(newDevice);
    m.configuration = std::move(newConfiguration);
    return m;
  }
  bool operator==(const ManufacturingDeviceModel& o) const {
    return device == o.device && configuration.correlationId() == o.configuration.correlationId() &&
           configuration.propertyToValue() == o.configuration.propertyToValue() &&
           debugModeActive == o.debugModeActive && areWorkflowsEnabledForDemoMode == o.areWorkflowsEnabledForDemoMode &&
           unitSettings == o.unitSettings;
  }
};

}  // namespace halvex::ui
