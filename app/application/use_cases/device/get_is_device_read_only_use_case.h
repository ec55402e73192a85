#pragma once
#include "domain/workflows/device_configuration.h"
#include "halvex_logging/logger.h"

namespace halvex {

// Whether a device may only be read (over NFC its access type or interface bits say so).
class GetIsDeviceReadOnlyUseCase {
public:
  virtual ~GetIsDeviceReadOnlyUseCase() = default;
  virtual bool execute() const = 0;
};

class GetIsDeviceReadOnlyUseCaseImpl final : public GetIsDeviceReadOnlyUseCase {
public:
  // The logger is "GetIsDeviceReadOnlyUseCaseImpl" unless given.
  explicit GetIsDeviceReadOnlyUseCaseImpl(const DeviceConfiguration& configuration, logging::LoggerPtr logger = nullptr);
  bool execute() const override;

private:
  const DeviceConfiguration& configuration_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex
