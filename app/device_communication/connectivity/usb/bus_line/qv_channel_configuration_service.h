#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/repositories/settings_repository.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_device.h"
#include "halvex_logging/logger.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::usb {

// Scan mode and scanner wait time of the bus scan, kept in the settings.
class QvChannelConfigurationService {
public:
  static constexpr int kDefaultWaitTime = 10;
  static constexpr int kMinWaitTime = 1;
  static constexpr int kMaxWaitTime = 300;
  virtual ~QvChannelConfigurationService() = default;
  // ppAndQv when nothing or an unknown value is stored.
  virtual QCoro::Task<ScanMode> getQvBusScannerMode() = 0;
  virtual Stream<ScanMode> getQvBusScannerModeStream() = 0;
  virtual QCoro::Task<void> setQvBusScannerMode(ScanMode mode) = 0;
  // Seconds; 10 when nothing is stored.
  virtual QCoro::Task<int> getQvBusScannerWaitTime() = 0;
  virtual Stream<int> getQvBusScannerWaitTimeStream() = 0;
  // Limited to 1 ... 300 seconds, with a warning when it had to be limited.
  virtual QCoro::Task<void> setQvBusScannerWaitTime(int seconds) = 0;
};

class QvChannelConfigurationServiceImpl final : public QvChannelConfigurationService {
public:
  explicit QvChannelConfigurationServiceImpl(std::shared_ptr<settings::GeneralSettingsRepository> repository);
  QCoro::Task<ScanMode> getQvBusScannerMode() override;
  Stream<ScanMode> getQvBusScannerModeStream() override;
  QCoro::Task<void> setQvBusScannerMode(ScanMode mode) override;
  QCoro::Task<int> getQvBusScannerWaitTime() override;
  Stream<int> getQvBusScannerWaitTimeStream() override;
  QCoro::Task<void> setQvBusScannerWaitTime(int seconds) override;

  static ScanMode scanModeOf(std::optional<int64_t> stored);

private:
  std::shared_ptr<settings::GeneralSettingsRepository> repository_;
  logging::LoggerPtr logger_;
};

namespace QvChannelConfigurationServiceExtension {
void addQvChannelConfigurationService(ioc::ServiceCollection& services);
}

}  // namespace halvex::usb
