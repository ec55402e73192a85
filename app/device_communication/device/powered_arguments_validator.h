#pragma once
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "halvex_logging/logger.h"

namespace halvex {

// Checks a read or write of a powered device against its profile and channel, and reduces it to
// the data points the channel serves. Each failed check logs at error and throws its
// ReadWriteArgumentsException, before any device I/O.
class PoweredReadOrWriteArgumentsValidator {
public:
  virtual ~PoweredReadOrWriteArgumentsValidator() = default;
  virtual void validate();
  // The request without duplicates (first kept), limited to data points available over the channel.
  const std::vector<DeviceProperty>& filteredPropertiesToReadOrWrite();

protected:
  PoweredReadOrWriteArgumentsValidator(std::vector<DeviceProperty> requested, DeviceProfilePtr profile, PhysicalChannel channel,
                                       std::string operation, logging::LoggerPtr logger);
  [[noreturn]] void fail(const std::string& text, std::exception_ptr exception) const;

  std::vector<DeviceProperty> requested_;
  DeviceProfilePtr profile_;
  PhysicalChannel channel_;
  std::string operation_;  // "read" or "write"
  logging::LoggerPtr logger_;

private:
  std::optional<std::vector<DeviceProperty>> filtered_;
};

class PoweredReadArgumentsValidator final : public PoweredReadOrWriteArgumentsValidator {
public:
  PoweredReadArgumentsValidator(std::vector<DeviceProperty> requested, DeviceProfilePtr profile, PhysicalChannel channel,
                                logging::LoggerPtr logger = nullptr);
};

class PoweredWriteArgumentsValidator final : public PoweredReadOrWriteArgumentsValidator {
public:
  PoweredWriteArgumentsValidator(DeviceProfilePtr profile, PhysicalChannel channel, PropertyToValueMap& values,
                                 logging::LoggerPtr logger = nullptr);
  // Also refuses a write of which any data point is unavailable over the channel.
  void validate() override;
  // Removes, in place, the entries not in the filtered list and returns the same map.
  PropertyToValueMap& filteredDevicePropertyValuesToWrite();

private:
  PropertyToValueMap& values_;
};

}  // namespace halvex
