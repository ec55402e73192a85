/*
 * Makes two selections around a device write: the data points to read back afterwards and the
 * values to publish. The first filters the list given at construction down to physical data points
 * and then, unless the debug setting asks for all of them, to the marked ones. The second walks
 * the written configuration and returns a copy of it that holds a reduced value map.
 */
#include "application/use_cases/device/after_write_use_cases.h"

#include <algorithm>

#include "application/device_data/device_info.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

GetPropertiesToReadAfterWriteUseCase::GetPropertiesToReadAfterWriteUseCase(
    std::vector<DeviceProperty> allProperties, std::shared_ptr<settings::DebugSettingsService> debugSettings,
    logging::LoggerPtr logger)
    : allProperties_(std::move(allProperties)),
      debugSettings_(std::move(debugSettings)),
      logger_(logger ? std::move(logger)
                     : logging::LoggerFactoryInstance::getLoggerByName("GetPropertiesToReadAfterWriteUseCase")) {}

QCoro::Task<std::vector<DeviceProperty>> GetPropertiesToReadAfterWriteUseCase::execute() {
  // Filtered before the setting is asked, because both answers are drawn from this list: a data
  // point that is not physical is never read back, even when it is marked.
  std::vector<DeviceProperty> physical;
  std::copy_if(allProperties_.begin(), allProperties_.end(), std::back_inserter(physical),
               [](const DeviceProperty& p) { return p.isPhysical(); });
  auto asking = debugSettings_->getAlwaysReadAfterWrite();
  const bool always = co_await std::move(asking);
  if (always) {
    logger_->info("Always read after write is enabled. All physical properties are read back from the device: {Count} properties to read",
                  {std::to_string(physical.size())});
    co_return physical;
  }
  std::vector<DeviceProperty> marked;
  std::copy_if(physical.begin(), physical.end(), std::back_inserter(marked),
               [](const DeviceProperty& p) { return p.refreshOnConfigurationWrite; });
  logger_->info(
      "Always read after write is disabled. Physical properties marked with refreshOnConfigurationWrite will be read back: {Count} properties to read",
      {std::to_string(marked.size())});
  co_return marked;
}

// Works on references to the configuration and the changes, so both must outlive this object. With
// A changed, B unchanged and a DeviceQvSerialNumber present, the result holds A and the serial
// number but not B.
DeviceConfiguration GetDeviceConfigurationToPublishUseCase::execute() const {
  // The sub-devices a device brokers are named by their own serial numbers: without them the
  // write's upload would leave them out of the device's network and send nothing of theirs.
  std::vector<std::string> brokeredSerials;
  if (const auto& profile = configuration_.deviceProfile())
    for (const auto& slave : profile->brokeredSlaves()) brokeredSerials.push_back(slave.serialNumberProperty.name);
  PropertyToValueMap kept;
  // Goes through the configuration and uses the changes only as a set of names to keep: the
  // published value is the one in the configuration, and a change that the configuration does not
  // contain is not published.
  for (const auto& [property, value] : configuration_.propertyToValue()) {
    // A sub-device that is not connected answers a blank serial number: it stays out.
    const bool brokered = std::find(brokeredSerials.begin(), brokeredSerials.end(), property.name) != brokeredSerials.end() &&
                          device_data::brokeredSlaveSerialNumber(value).has_value();
    const bool identity = property.name == "DeviceQvSerialNumber" || property.name == "NfcSecurityIdentificationCode" ||
                          property.name == "NfcChipIdentification" || brokered;
    if (changes_.contains(property) || identity || property.softwareModuleVersionKey) kept.set(property, value);
  }
  return configuration_.copyWithNewPropertyToValue(std::move(kept));
}

}  // namespace halvex
