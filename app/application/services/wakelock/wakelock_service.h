#pragma once
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

// Keeps the screen on during device operations where the platform can.
class WakelockService {
public:
  virtual ~WakelockService() = default;
  virtual void toggle(bool enable) = 0;
};

namespace WakelockServiceFactory {
// The desktop has no wake lock: each request only logs at debug.
std::shared_ptr<WakelockService> createInstance(logging::LoggerPtr logger = nullptr);
}  // namespace WakelockServiceFactory

void addWakelockService(ioc::ServiceCollection& services);

}  // namespace halvex
