#include "device_communication/connectivity/usb/usb_device/mock_device_update_check_use_case.h"

#include "shared/async/tasks.h"

namespace halvex::usb {

QCoro::Task<void> MockDeviceUpdateCheckUseCase::execute() {
  const auto check = profile_->getDevicePropertyByName(kCheckProperty);
  if (!check) co_return;
  std::vector<DeviceProperty> toRead{*check};
  const auto values = co_await reader_.read(std::move(toRead));
  const auto value = values.get(*check);
  if (!value || toString(*value) != "0.0") co_return;
  if (const auto restore = profile_->getDevicePropertyByName(kRestoreProperty)) {
    PropertyToValueMap request;
    request.set(*restore, NumberPropertyValue{1.0});
    co_await writer_.write(std::move(request));
  }
  co_await delay(kRestoreTime);
}

}  // namespace halvex::usb
