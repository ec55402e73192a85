#pragma once
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "halvex_logging/logger.h"

namespace halvex {

// Logs device values one per line, "Name: value": private data points kept off the cloud at info,
// the rest at debug. A privacy-relevant data point shows its name only, never its value; the two
// NFC identity data points are not logged at all.
class LogDevicePropertyToValueUseCase {
public:
  LogDevicePropertyToValueUseCase(logging::LoggerPtr logger, const PropertyToValueMap& values)
      : logger_(std::move(logger)), values_(values) {}
  void execute() const;

private:
  logging::LoggerPtr logger_;
  const PropertyToValueMap& values_;
};

}  // namespace halvex
