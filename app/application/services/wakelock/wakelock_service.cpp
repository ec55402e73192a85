/*
 * Supplies a wake lock service that holds no lock and only writes a debug line per request, so
 * callers can toggle it without asking about the platform. It is registered as a singleton.
 */
#include "application/services/wakelock/wakelock_service.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

class DesktopWakelockService final : public WakelockService {
public:
  explicit DesktopWakelockService(logging::LoggerPtr logger) : logger_(std::move(logger)) {}
  // The flag is ignored: switching on and off log the same line.
  void toggle(bool) override { logger_->debug("windows is not supported"); }

private:
  logging::LoggerPtr logger_;
};

}  // namespace

std::shared_ptr<WakelockService> WakelockServiceFactory::createInstance(logging::LoggerPtr logger) {
  // Fills in a default logger, since toggle uses it unchecked.
  return std::make_shared<DesktopWakelockService>(logger ? std::move(logger)
                                                         : logging::LoggerFactoryInstance::getLogger<WakelockService>());
}

void addWakelockService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<WakelockService>([] { return WakelockServiceFactory::createInstance(); });
}

}  // namespace halvex
