#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "device_communication/connectivity/usb/bus_line/qv_channel_configuration_service.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::usb {

// The debug setting that moves the addressed bus from 1200 to 9600 baud.
class BusSpeedSetting {
public:
  virtual ~BusSpeedSetting() = default;
  virtual QCoro::Task<bool> getEnable9600Baud() = 0;
};

// The setting as the debug settings service gives it (off while debug mode is off).
class DebugSettingsBusSpeed final : public BusSpeedSetting {
public:
  explicit DebugSettingsBusSpeed(std::shared_ptr<settings::DebugSettingsService> debugSettings)
      : debugSettings_(std::move(debugSettings)) {}
  QCoro::Task<bool> getEnable9600Baud() override;

private:
  std::shared_ptr<settings::DebugSettingsService> debugSettings_;
};

// One look at the whole line by the address scan: its pass ended, every step run or the rest
// skipped, and these are the devices it holds then.
struct QvBusPass {
  std::shared_ptr<QvBusScanner> scanner;
  std::vector<QvDevice> devices;
};

// The one place through which screens start, pause, resume, re-parameterise and stop bus scans;
// keeps the devices found by the running address scan.
class QvBusScannerHandler {
public:
  using DevicesCallback = std::function<void(const std::vector<QvDevice>&)>;
  using DeviceCallback = std::function<void(const QvDevice&)>;
  using ErrorCallback = std::function<void(std::exception_ptr)>;
  virtual ~QvBusScannerHandler() = default;

  virtual QCoro::Task<void> scan(std::shared_ptr<QvBusScanner> scanner, DevicesCallback onDevices,
                                 ErrorCallback onError) = 0;
  virtual QCoro::Task<void> scanOnEventSerial(std::shared_ptr<QvBusScanner> scanner, ErrorCallback onError,
                                              DeviceCallback onDeviceFound) = 0;
  virtual void stopScanningAddresses() = 0;
  // Stops the address scan only while it is the one run by that scanner: a screen replaced by the
  // next one must not stop the scan that now belongs to the next.
  virtual void stopScanningAddressesOf(const std::shared_ptr<QvBusScanner>& scanner) = 0;
  virtual void stopScanningOnEvent() = 0;
  // Completes once the step the stopped scan was running has ended; reads of one's own wait for it.
  virtual QCoro::Task<void> scanEnded() = 0;
  virtual void pauseScanning() = 0;
  virtual void resumeScanning() = 0;
  virtual QCoro::Task<void> updateScanParameters() = 0;
  virtual std::vector<QvDevice> devices() const = 0;
  // Every pass of the address scans that looked at the whole line.
  virtual Stream<QvBusPass> passes() const = 0;
};

class QvBusScannerHandlerImpl final : public QvBusScannerHandler {
public:
  enum class State { idle, scanningAddresses, scanningOnEvent };
  QvBusScannerHandlerImpl(std::shared_ptr<BusSpeedSetting> speed,
                          std::shared_ptr<QvChannelConfigurationService> channelConfiguration);
  ~QvBusScannerHandlerImpl() override;

  QCoro::Task<void> scan(std::shared_ptr<QvBusScanner> scanner, DevicesCallback onDevices,
                         ErrorCallback onError) override;
  QCoro::Task<void> scanOnEventSerial(std::shared_ptr<QvBusScanner> scanner, ErrorCallback onError,
                                      DeviceCallback onDeviceFound) override;
  void stopScanningAddresses() override;
  void stopScanningAddressesOf(const std::shared_ptr<QvBusScanner>& scanner) override;
  void stopScanningOnEvent() override;
  QCoro::Task<void> scanEnded() override;
  void pauseScanning() override;
  void resumeScanning() override;
  QCoro::Task<void> updateScanParameters() override;
  std::vector<QvDevice> devices() const override { return devices_.toList(); }
  Stream<QvBusPass> passes() const override { return passes_.stream(); }
  State state() const { return state_; }

  // The address-scan strategy from the settings.
  QCoro::Task<QvBusScannerStrategy> buildStrategy();

private:
  void onNotification(const QvDeviceChangeNotification& notification);
  void stop();
  void replaceCurrent(std::shared_ptr<QvBusScanner> scanner);

  std::shared_ptr<BusSpeedSetting> speed_;
  std::shared_ptr<QvChannelConfigurationService> channelConfiguration_;
  State state_ = State::idle;
  std::shared_ptr<QvBusScanner> scanner_;
  QvBusScannerStrategy strategy_;
  Subscription subscription_;
  QvDeviceMap devices_;
  DevicesCallback onDevices_;
  BroadcastSubject<QvBusPass> passes_;
  // Counts starts and stops: a scan still reading its settings when stopped, or when the next one
  // started, never begins.
  unsigned run_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace QvBusScannerHandlerExtension {
void addQvBusScannerHandler(ioc::ServiceCollection& services);
}

}  // namespace halvex::usb
