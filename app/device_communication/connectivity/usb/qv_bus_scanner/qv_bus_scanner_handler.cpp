/*
 * Decides what is scanned and keeps the list of devices found. It builds a strategy from the
 * settings, listens to the scanner, and turns each notification into an updated list, a retry
 * count for the step and, at the end of a pass, a pass report. One scan is current at a time,
 * either over the addresses or for a single serial event. Because methods suspend, alive_ tells
 * whether the handler still exists and run_ whether the scan is still wanted.
 */
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"

#include "shared/ioc/service_provider.h"

namespace halvex::usb {
namespace {
BaudRate addressedBusSpeed(bool enable9600Baud) { return enable9600Baud ? BaudRate::cbr_9600 : BaudRate::cbr_1200; }

}  // namespace

QCoro::Task<bool> DebugSettingsBusSpeed::getEnable9600Baud() {
  // The local copy keeps the settings service alive while the answer is awaited.
  auto settings = debugSettings_;
  co_return co_await settings->getEnable9600Baud();
}

QvBusScannerHandlerImpl::QvBusScannerHandlerImpl(std::shared_ptr<BusSpeedSetting> speed,
                                                 std::shared_ptr<QvChannelConfigurationService> channelConfiguration)
    : speed_(std::move(speed)), channelConfiguration_(std::move(channelConfiguration)) {}

// Callbacks and suspended methods hold their own copy of the flag, so they can still read it after
// the handler is gone.
QvBusScannerHandlerImpl::~QvBusScannerHandlerImpl() {
  *alive_ = false;
  subscription_.cancel();
}

QCoro::Task<QvBusScannerStrategy> QvBusScannerHandlerImpl::buildStrategy() {
  QvBusScannerStrategy strategy;
  // The pass starts with pp at 38400 and ends with pp at 1200. Between them come the addressed
  // steps, unless the mode is ppOnly, which leaves just these two.
  strategy.steps.push_back(QvBusScannerStrategyStep::pp(BaudRate::cbr_38400, true));
  if (co_await channelConfiguration_->getQvBusScannerMode() != ScanMode::ppOnly) {
    const auto speed = addressedBusSpeed(co_await speed_->getEnable9600Baud());
    for (auto address : qvAddresses())
      strategy.steps.push_back(QvBusScannerStrategyStep::qv(address, speed, address == AddressMode::qv_16));
  }
  strategy.steps.push_back(QvBusScannerStrategyStep::pp(BaudRate::cbr_1200, true));
  strategy.waitTime = co_await channelConfiguration_->getQvBusScannerWaitTime();
  co_return strategy;
}

QCoro::Task<void> QvBusScannerHandlerImpl::scan(std::shared_ptr<QvBusScanner> scanner, DevicesCallback onDevices,
                                                ErrorCallback onError) {
  state_ = State::scanningAddresses;
  replaceCurrent(scanner);
  devices_.clear();
  onDevices_ = std::move(onDevices);
  auto alive = alive_;
  // If this scan takes number 5 and stop() raises it to 6 during the await below, the scan returns
  // without listening.
  const unsigned run = ++run_;
  auto strategy = co_await buildStrategy();
  // The flag is tested first, since run_ may only be read while the handler exists.
  if (!*alive || run != run_) co_return;
  strategy_ = strategy;
  subscription_ = scanner->scan(strategy).listen(
      [this, alive](const QvDeviceChangeNotification& n) {
        if (*alive) onNotification(n);
      },
      [this, alive, onError](std::exception_ptr error) {
        if (!*alive) return;
        // Stopped before the error is told, so the callback finds no scan running and may start a
        // new one.
        stopScanningAddresses();
        if (onError) onError(error);
      });
}

void QvBusScannerHandlerImpl::onNotification(const QvDeviceChangeNotification& notification) {
  const auto& device = notification.device;
  std::shared_ptr<QvBusScannerStrategyStep> step;
  // Address and speed must both match, because pp has a step at each of two speeds.
  for (const auto& s : strategy_.steps)
    if (s->address() == device.addressMode && s->baudRate() == device.baudRate) step = s;

  if (notification.found) {
    devices_.addExistingQvDevice(device);
    // Devices at pp and at bus addresses exclude each other in the list: finding one kind removes
    // the other.
    if (device.addressMode == AddressMode::pp) {
      for (auto address : qvAddresses()) devices_.remove(address);
    } else {
      devices_.remove(AddressMode::pp);
    }
  } else {
    // A pp device stored at 38400 survives a miss at 1200 and goes only when 38400 itself finds
    // nothing.
    auto stored = devices_.get(device.addressMode);
    // A miss at another speed leaves a device found at its own speed in place.
    if (!stored || stored->baudRate == device.baudRate) devices_.remove(device.addressMode);
  }

  // The pass ends after its last step, or here when the rest of it is skipped.
  bool passEnds = step && step == strategy_.steps.back();
  if (step) {
    // A known device gets three attempts, so one lost answer does not drop it; an empty address
    // gets one and costs little time. The scanner shares these step objects, so the count applies
    // to its next pass.
    step->setNumOfAttempts(notification.found ? 3 : 1);
    if (step->stopIfDevicesOnProtocolExist()) {
      // The whole list counts, not just this step: an empty qv_16 can still end the pass because
      // of a device at another address of the same speed.
      const bool present = device.addressMode == AddressMode::pp
                               ? devices_.containsAnyKey({AddressMode::pp}, device.baudRate)
                               : devices_.containsAnyKey(qvAddresses(), device.baudRate);
      if (present && scanner_) {
        scanner_->skipRestOfPass();
        passEnds = true;
      }
    }
  }
  // Both are taken before the callback, which may stop this scan or start another and so change
  // run_ and scanner_.
  const unsigned run = run_;
  auto scanner = scanner_;
  if (onDevices_) onDevices_(devices_.toList());
  // A scan stopped by what was told of the devices has no pass to report.
  if (passEnds && run == run_) passes_.add({scanner, devices_.toList()});
}

QCoro::Task<void> QvBusScannerHandlerImpl::scanOnEventSerial(std::shared_ptr<QvBusScanner> scanner,
                                                             ErrorCallback onError, DeviceCallback onDeviceFound) {
  state_ = State::scanningOnEvent;
  replaceCurrent(scanner);
  auto alive = alive_;
  const unsigned run = ++run_;
  const auto speed = addressedBusSpeed(co_await speed_->getEnable9600Baud());
  if (!*alive || run != run_) co_return;
  // A single step, repeated with one second between passes.
  strategy_ = QvBusScannerStrategy{{QvBusScannerStrategyStep::onEventSerial(speed)}, 1};
  subscription_ = scanner->scan(strategy_).listen(
      [alive, onDeviceFound](const QvDeviceChangeNotification& n) {
        // Outcomes without a serial number are dropped. This scan touches neither the device list
        // nor the pass reports.
        if (*alive && !n.device.serialNumber.empty() && onDeviceFound) onDeviceFound(n.device);
      },
      [this, alive, onError](std::exception_ptr error) {
        if (!*alive) return;
        stopScanningOnEvent();
        if (onError) onError(error);
      });
}

// One scan at a time: the scan a new one replaces ends. Left running it would go on asking the
// line beside the new one, and a list waiting for its end (to read the device tapped) would wait
// for ever, since its own stop no longer reaches the handler's current scan.
void QvBusScannerHandlerImpl::replaceCurrent(std::shared_ptr<QvBusScanner> scanner) {
  if (scanner_ && scanner_ != scanner) scanner_->stopScanning();
  subscription_.cancel();
  subscription_ = {};
  scanner_ = std::move(scanner);
}

void QvBusScannerHandlerImpl::stop() {
  // Makes a scan give up that is still waiting for its settings. scanner_ stays set, so scanEnded
  // can wait for the stopped scan.
  ++run_;
  if (scanner_) scanner_->stopScanning();
  subscription_.cancel();
  subscription_ = {};
}

void QvBusScannerHandlerImpl::stopScanningAddresses() {
  // Each kind of stop acts only on its own kind of scan, so a late call cannot end the other one.
  if (state_ == State::scanningAddresses) stop();
}

void QvBusScannerHandlerImpl::stopScanningAddressesOf(const std::shared_ptr<QvBusScanner>& scanner) {
  // A caller whose scanner has been replaced stops nothing here.
  if (scanner && scanner == scanner_) stopScanningAddresses();
}

void QvBusScannerHandlerImpl::stopScanningOnEvent() {
  if (state_ == State::scanningOnEvent) stop();
}

QCoro::Task<void> QvBusScannerHandlerImpl::scanEnded() {
  // The local pointer keeps the scanner alive while waiting, even if another replaces it.
  if (auto scanner = scanner_) co_await scanner->ended();
}

void QvBusScannerHandlerImpl::pauseScanning() {
  // Without an active scan the pause would stay set in the scanner and could hold up the next scan
  // after its first step.
  if (scanner_ && subscription_.isActive()) scanner_->pause();
}

void QvBusScannerHandlerImpl::resumeScanning() {
  if (scanner_ && subscription_.isActive()) scanner_->resume();
}

QCoro::Task<void> QvBusScannerHandlerImpl::updateScanParameters() {
  if (!scanner_) co_return;
  auto scanner = scanner_;
  auto alive = alive_;
  auto strategy = co_await buildStrategy();
  // The scanner may have been replaced while the settings were read; its successor must not get
  // this strategy.
  if (!*alive || scanner != scanner_) co_return;
  // Both sides get the same steps, since onNotification looks them up in strategy_ and changes the
  // attempts the scanner uses.
  strategy_ = strategy;
  scanner->updateScanParameters(strategy);
}

void QvBusScannerHandlerExtension::addQvBusScannerHandler(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<QvBusScannerHandler>([](ioc::ServiceProvider& locator) {
    return std::make_shared<QvBusScannerHandlerImpl>(
        std::make_shared<DebugSettingsBusSpeed>(locator.get<settings::DebugSettingsService>()),
        locator.get<QvChannelConfigurationService>());
  });
}

}  // namespace halvex::usb
