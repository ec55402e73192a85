#pragma once
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "domain/workflows/device_configuration.h"
#include "halvex_logging/logger.h"

namespace halvex {

// The data points read back after a write: those a write may change, or every one on the device
// when the debug setting "always read after write" is on.
class GetPropertiesToReadAfterWriteUseCase {
public:
  GetPropertiesToReadAfterWriteUseCase(std::vector<DeviceProperty> allProperties,
                                       std::shared_ptr<settings::DebugSettingsService> debugSettings,
                                       logging::LoggerPtr logger = nullptr);
  QCoro::Task<std::vector<DeviceProperty>> execute();

private:
  std::vector<DeviceProperty> allProperties_;
  std::shared_ptr<settings::DebugSettingsService> debugSettings_;
  logging::LoggerPtr logger_;
};

// What the cloud gets after a write: the written values, the device's identity and its software
// module versions, not the unchanged rest.
class GetDeviceConfigurationToPublishUseCase {
public:
  GetDeviceConfigurationToPublishUseCase(const DeviceConfiguration& writtenConfiguration, const PropertyToValueMap& changes)
      : configuration_(writtenConfiguration), changes_(changes) {}
  DeviceConfiguration execute() const;

private:
  const DeviceConfiguration& configuration_;
  const PropertyToValueMap& changes_;
};

}  // namespace halvex
