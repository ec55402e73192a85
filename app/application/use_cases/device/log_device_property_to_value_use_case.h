#pragma once
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "halvex_logging/logger.h"

namespace halvex {

// Logs device values one per line, "Name: value". Private data points go at debug; the two NFC
// identity data points are never logged.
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
