/*
 * Declares the layer that callers use to address devices without handling bus exceptions
 * themselves. The addresser is handed in with each call, while the handler itself keeps only the
 * speed setting and the means to close the connection, so one handler can serve different
 * addressers.
 */
#pragma once
#include <exception>
#include <memory>
#include <optional>

#include "shared/results/result.h"
#include "device_communication/device/device_communication_error.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/device_type_readers.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::usb {

// Closes the open USB connection when its gateway is lost.
class UsbConnectionCloser {
public:
  virtual ~UsbConnectionCloser() = default;
  virtual QCoro::Task<void> close() = 0;
};

// Checks the bus speed, runs the addresser's commands and turns every outcome into a result.
class QvBusAddresserHandler {
public:
  virtual ~QvBusAddresserHandler() = default;
  // Success carries the type of the device at the address, also when it was there before the call.
  virtual QCoro::Task<Result<DeviceType, DeviceCommunicationError>> setAddress(
      AddressMode address, std::shared_ptr<QvBusAddresser> addresser, SerialNumber serialNumber) = 0;
  // Success with an empty optional means that nobody answered.
  virtual QCoro::Task<Result<std::optional<QvDevice>, DeviceCommunicationError>> getDevice(
      AddressMode address, std::shared_ptr<QvBusAddresser> addresser) = 0;
  // Moves the device answering at the ppx address to the given one and returns it, or an empty
  // optional when nobody answers.
  virtual QCoro::Task<Result<std::optional<QvDevice>, DeviceCommunicationError>> setNextPPXAddress(
      AddressMode address, std::shared_ptr<QvBusAddresser> addresser) = 0;
  // With an address to check, a device must answer there first; without one the broadcast is sent
  // unchecked.
  virtual QCoro::Task<Result<bool, DeviceCommunicationError>> deAddress(
      std::shared_ptr<QvBusAddresser> addresser, SerialNumber serialNumber,
      std::optional<AddressMode> currentAddressModeToCheck = std::nullopt) = 0;
};

class QvBusAddresserHandlerImpl final : public QvBusAddresserHandler {
public:
  QvBusAddresserHandlerImpl(std::shared_ptr<BusSpeedSetting> speed, std::shared_ptr<UsbConnectionCloser> connection);
  QCoro::Task<Result<DeviceType, DeviceCommunicationError>> setAddress(
      AddressMode address, std::shared_ptr<QvBusAddresser> addresser, SerialNumber serialNumber) override;
  QCoro::Task<Result<std::optional<QvDevice>, DeviceCommunicationError>> getDevice(
      AddressMode address, std::shared_ptr<QvBusAddresser> addresser) override;
  QCoro::Task<Result<std::optional<QvDevice>, DeviceCommunicationError>> setNextPPXAddress(
      AddressMode address, std::shared_ptr<QvBusAddresser> addresser) override;
  QCoro::Task<Result<bool, DeviceCommunicationError>> deAddress(
      std::shared_ptr<QvBusAddresser> addresser, SerialNumber serialNumber,
      std::optional<AddressMode> currentAddressModeToCheck = std::nullopt) override;

private:
  // Awaited inside the operations' try blocks, so a failed speed change is classified like any
  // other bus failure.
  QCoro::Task<void> checkSpeed(std::shared_ptr<QvBusAddresser> addresser);

  std::shared_ptr<BusSpeedSetting> speed_;
  std::shared_ptr<UsbConnectionCloser> connection_;
};

}  // namespace halvex::usb
