/*
 * Translates between the raw optional integers of the settings repository and the scan mode and
 * wait time the bus scan works with. The single reads and the streams apply the same defaults, so
 * both show the same value for the same stored setting. Nothing is cached here; each call goes to
 * the repository.
 */
#include "device_communication/connectivity/usb/bus_line/qv_channel_configuration_service.h"

#include <algorithm>

#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

QvChannelConfigurationServiceImpl::QvChannelConfigurationServiceImpl(
    std::shared_ptr<settings::GeneralSettingsRepository> repository)
    : repository_(std::move(repository)),
      logger_(logging::LoggerFactoryInstance::getLogger<QvChannelConfigurationServiceImpl>()) {}

ScanMode QvChannelConfigurationServiceImpl::scanModeOf(std::optional<int64_t> stored) {
  // An empty optional equals no number, so it falls to ppAndQv just like an unknown value.
  return stored == static_cast<int64_t>(ScanMode::ppOnly) ? ScanMode::ppOnly : ScanMode::ppAndQv;
}

QCoro::Task<ScanMode> QvChannelConfigurationServiceImpl::getQvBusScannerMode() {
  co_return scanModeOf(co_await repository_->getQvBusScannerMode());
}

Stream<ScanMode> QvChannelConfigurationServiceImpl::getQvBusScannerModeStream() {
  return repository_->getQvBusScannerModeStream().map([](const std::optional<int64_t>& v) { return scanModeOf(v); });
}

QCoro::Task<void> QvChannelConfigurationServiceImpl::setQvBusScannerMode(ScanMode mode) {
  // The enum's number is what gets stored, so renumbering ScanMode would change the meaning of
  // settings already saved.
  co_await repository_->setQvBusScannerMode(static_cast<int64_t>(mode));
}

QCoro::Task<int> QvChannelConfigurationServiceImpl::getQvBusScannerWaitTime() {
  // The range limit applies on writing only; a stored value comes back as it is.
  co_return static_cast<int>((co_await repository_->getQvBusScannerWaitTime()).value_or(kDefaultWaitTime));
}

Stream<int> QvChannelConfigurationServiceImpl::getQvBusScannerWaitTimeStream() {
  return repository_->getQvBusScannerWaitTimeStream().map(
      [](const std::optional<int64_t>& v) { return static_cast<int>(v.value_or(kDefaultWaitTime)); });
}

QCoro::Task<void> QvChannelConfigurationServiceImpl::setQvBusScannerWaitTime(int seconds) {
  // 0 becomes 1 and 500 becomes 300. The limited value is still stored, so the caller learns of
  // the change only through the log or by reading back.
  const int limited = std::clamp(seconds, kMinWaitTime, kMaxWaitTime);
  if (limited != seconds)
    logger_->warning("The provided timeInSec {Given} is out of range. The value has been clamped to {Limited}.",
                     {std::to_string(seconds), std::to_string(limited)});
  co_await repository_->setQvBusScannerWaitTime(limited);
}

void QvChannelConfigurationServiceExtension::addQvChannelConfigurationService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<QvChannelConfigurationService>([](ioc::ServiceProvider& locator) {
    return std::make_shared<QvChannelConfigurationServiceImpl>(locator.get<settings::SettingsRepository>());
  });
}

}  // namespace halvex::usb
