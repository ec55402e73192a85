/*
 * After a read, asks a test device in a development build whether an update is pending and, if so,
 * tells it to restore. It reads one check data point, compares its text and writes the restore
 * data point, ending early when either is missing from the profile.
 */
#include "device_communication/connectivity/usb/usb_device/mock_device_update_check_use_case.h"

#include "device_communication/connectivity/usb/usb_device/test_device_hook_write.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

MockDeviceUpdateCheckUseCase::MockDeviceUpdateCheckUseCase(DeviceProfilePtr profile, QvBatchPropertyReading& reader,
                                                           QvBatchPropertyWriter& writer, logging::LoggerPtr logger,
                                                           env::AppKind appKind)
    : profile_(std::move(profile)),
      reader_(reader),
      writer_(writer),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<MockDeviceUpdateCheckUseCase>()),
      appKind_(appKind) {}

QCoro::Task<void> MockDeviceUpdateCheckUseCase::execute() {
  if (appKind_ != env::AppKind::dev) co_return;
  const auto check = profile_->getDevicePropertyByName(kCheckProperty);
  if (!check) co_return;
  std::vector<DeviceProperty> toRead{*check};
  const auto values = co_await reader_.read(std::move(toRead));
  const auto value = values.get(*check);
  // The comparison is on the formatted text, so just the exact form "0.0" continues; a value shown
  // as "0" or "1.0" ends the step, as does a check data point that returned no value.
  if (!value || toString(*value) != "0.0") co_return;
  logger_->debug("MockCrcUpdateCheck is set to 0.0, trigger restore update and wait 300 ms");
  const auto restore = profile_->getDevicePropertyByName(kRestoreProperty);
  if (!restore) co_return;
  co_await writeTestDeviceHookValue(writer_, *logger_, *restore, NumberPropertyValue{1.0});
  co_await delay(kRestoreTime);
}

}  // namespace halvex::usb
