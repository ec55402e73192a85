#pragma once
#include <functional>
#include <memory>

#include "shared/results/result.h"
#include "device_communication/device/device_communication_error.h"
#include "device_communication/connectivity/usb/communication_module/communication_module_configurator.h"
#include "domain/workflows/communication_module_settings.h"
#include "halvex_logging/logger.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::usb {

// Reads and writes the RS-485 module settings; bus failures come back as the result's error
// (a DeviceCommunicationException).
class CommunicationModuleSettingsHandler {
public:
  virtual ~CommunicationModuleSettingsHandler() = default;
  virtual QCoro::Task<Result<CommunicationModuleSettings, DeviceCommunicationError>> getCommunicationModuleSettings(
      std::shared_ptr<CommunicationModuleConfigurator> configurator) = 0;
  virtual QCoro::Task<Result<bool, DeviceCommunicationError>> setCommunicationModuleSettings(
      std::shared_ptr<CommunicationModuleConfigurator> configurator, CommunicationModuleSettings settings) = 0;
};

class CommunicationModuleSettingsHandlerImpl final : public CommunicationModuleSettingsHandler {
public:
  // isCancelled reads the operation status of the running flow.
  explicit CommunicationModuleSettingsHandlerImpl(std::function<bool()> isCancelled);
  QCoro::Task<Result<CommunicationModuleSettings, DeviceCommunicationError>> getCommunicationModuleSettings(
      std::shared_ptr<CommunicationModuleConfigurator> configurator) override;
  QCoro::Task<Result<bool, DeviceCommunicationError>> setCommunicationModuleSettings(
      std::shared_ptr<CommunicationModuleConfigurator> configurator, CommunicationModuleSettings settings) override;

  // The settings block (block 7) of a write.
  static std::vector<uint8_t> settingsBlockOf(const CommunicationModuleSettings& settings);
  // Whether a read-back shows the settings written, by the fields the written mode uses.
  static bool matchesAfterReadback(const CommunicationModuleSettings& written, const CommunicationModuleSettings& read);

private:
  QCoro::Task<CommunicationModuleSettings> read(std::shared_ptr<CommunicationModuleConfigurator> configurator);
  QCoro::Task<void> write(std::shared_ptr<CommunicationModuleConfigurator> configurator,
                          CommunicationModuleSettings settings);
  void checkCancelled() const;

  std::function<bool()> isCancelled_;
  logging::LoggerPtr logger_;
};

namespace CommunicationModuleSettingsHandlerExtension {
void addCommunicationModuleSettingsHandler(ioc::ServiceCollection& services);
}

}  // namespace halvex::usb
