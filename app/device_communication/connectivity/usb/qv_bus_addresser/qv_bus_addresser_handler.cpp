/*
 * Runs the addresser's operations for callers and turns bus failures into Result errors. Each
 * operation reads the speed setting, applies it to the addresser, sends its commands and then
 * sorts a caught failure with classifyBusFailure. A lost gateway also closes the USB connection;
 * the other failures leave it open. The catch-all blocks only store the exception, because C++
 * forbids co_await inside a handler and closing the connection has to be awaited.
 */
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"

#include <algorithm>

#include "device_communication/connectivity/usb/bus_exceptions.h"

namespace halvex::usb {
namespace {

template <typename E>
DeviceCommunicationError error(E e) {
  return DeviceCommunicationError::of(std::move(e));
}

// For failures with no error of their own. The original exception survives only as text behind the
// operation's name.
GeneralDeviceCommunicationException unexpected(const std::string& operation, const std::exception_ptr& failure) {
  return GeneralDeviceCommunicationException("GeneralDeviceCommunicationException in " + operation + ": " +
                                             describeThrown(failure));
}

bool isAssignable(AddressMode address) {
  const auto& qv = qvAddresses();
  return std::find(qv.begin(), qv.end(), address) != qv.end();
}

}  // namespace

QvBusAddresserHandlerImpl::QvBusAddresserHandlerImpl(std::shared_ptr<BusSpeedSetting> speed,
                                                     std::shared_ptr<UsbConnectionCloser> connection)
    : speed_(std::move(speed)), connection_(std::move(connection)) {}

QCoro::Task<void> QvBusAddresserHandlerImpl::checkSpeed(std::shared_ptr<QvBusAddresser> addresser) {
  // Read anew for each operation, so a changed setting takes effect with the next one: true gives
  // 9600 baud, false 1200.
  const bool fast = co_await speed_->getEnable9600Baud();
  co_await addresser->setBaudrate(fast ? BaudRate::cbr_9600 : BaudRate::cbr_1200);
}

QCoro::Task<Result<DeviceType, DeviceCommunicationError>> QvBusAddresserHandlerImpl::setAddress(
    AddressMode address, std::shared_ptr<QvBusAddresser> addresser, SerialNumber serialNumber) {
  using R = Result<DeviceType, DeviceCommunicationError>;
  // Refused before the bus is touched, so a wrong address causes no traffic and no speed change.
  if (!isAssignable(address))
    co_return R::error(error(GeneralDeviceCommunicationException(
        "Address " + toString(address) + " is not supported only QV1 to QV16 are allowed")));
  std::exception_ptr failure;
  try {
    co_await checkSpeed(addresser);
    std::optional<SerialNumber> present;
    try {
      // The address is probed before anything is assigned, since a broadcast to an occupied
      // address would leave two devices sharing it.
      present = co_await addresser->getSerialNumberForAddress(address);
    } catch (const InvalidCrcException&) {
      // A garbled answer means more than one device talks at that address: never free.
      co_return R::error(error(QvAddressAlreadyOccupiedException(address, std::nullopt)));
    } catch (const ConnectionToDeviceLostException&) {
      // This is silence after checksum errors, so it counts as occupied as well. Plain silence
      // comes back as an empty optional instead.
      co_return R::error(error(QvAddressAlreadyOccupiedException(address, std::nullopt)));
    }
    // The device already has the wanted address: nothing is broadcast, only its type is read, so
    // repeating a successful call does no harm.
    if (present && *present == serialNumber) {
      auto device = co_await addresser->getDevice(address);
      co_return R::success(DeviceType{device.name});
    }
    // Another device holds the address; its serial number goes into the error so that the caller
    // can name it.
    if (present) co_return R::error(error(QvAddressAlreadyOccupiedException(address, *present)));
    co_await addresser->setAddress(serialNumber, address);
    bool verified = false;
    try {
      // The broadcast is not answered, so only reading the serial number back shows whether the
      // device took the address.
      verified = co_await addresser->verifyDeviceAddress(serialNumber, address);
    } catch (const InvalidCrcException&) {
      // Caught here to keep the specific error; the outer handler would turn it into a general
      // one.
      co_return R::error(error(InvalidCrcException("Qv Device Address verification failed")));
    } catch (const ConnectionToDeviceLostException&) {
      co_return R::error(error(ConnectionToDeviceLostException("Qv Device Address verification failed")));
    }
    // Someone answered at the address, but with a different serial number.
    if (!verified) co_return R::error(error(QvAddressNotSetException(address)));
    auto device = co_await addresser->getDevice(address);
    co_return R::success(DeviceType{device.name});
  } catch (...) {
    failure = std::current_exception();
  }
  if (classifyBusFailure(failure) == BusFailure::gatewayLost) {
    co_await connection_->close();
    co_return R::error(error(ConnectionToUsbGatewayLostException("ConnectionToUsbGatewayLostException in setAddress")));
  }
  // Whatever is not a lost gateway ends here, including a device lost while its type was being
  // read.
  co_return R::error(error(unexpected("setAddress", failure)));
}

QCoro::Task<Result<std::optional<QvDevice>, DeviceCommunicationError>> QvBusAddresserHandlerImpl::getDevice(
    AddressMode address, std::shared_ptr<QvBusAddresser> addresser) {
  using R = Result<std::optional<QvDevice>, DeviceCommunicationError>;
  std::exception_ptr failure;
  try {
    co_await checkSpeed(addresser);
    auto device = co_await addresser->getDevice(address);
    co_return R::success(std::move(device));
  } catch (...) {
    failure = std::current_exception();
  }
  switch (classifyBusFailure(failure)) {
    case BusFailure::collision:
    // Both mean that answers were garbled on the line, so the caller gets the same collision error
    // for either.
    case BusFailure::invalidCrc: co_return R::error(error(BusCollisionException()));
    // Nobody at the address is a normal outcome: a success without a device, not an error.
    case BusFailure::deviceLost: co_return R::success(std::optional<QvDevice>());
    case BusFailure::gatewayLost:
      co_await connection_->close();
      co_return R::error(error(ConnectionToUsbGatewayLostException("ConnectionToUsbGatewayLostException in getDevice")));
    default: co_return R::error(error(unexpected("getDevice", failure)));
  }
}

QCoro::Task<Result<std::optional<QvDevice>, DeviceCommunicationError>> QvBusAddresserHandlerImpl::setNextPPXAddress(
    AddressMode address, std::shared_ptr<QvBusAddresser> addresser) {
  using R = Result<std::optional<QvDevice>, DeviceCommunicationError>;
  std::exception_ptr failure;
  try {
    co_await checkSpeed(addresser);
    // The serial number comes first because the assignment names its device by it. The target
    // address is not probed as in setAddress, so the caller has to choose a free one.
    auto serialNumber = co_await addresser->getPpxSerial();
    co_await addresser->setAddress(serialNumber, address);
    auto device = co_await addresser->getDevice(address);
    co_return R::success(std::move(device));
  } catch (...) {
    failure = std::current_exception();
  }
  switch (classifyBusFailure(failure)) {
    // Nobody answered, either at the ppx address or, after the assignment, at the new one. Both
    // give the same empty success.
    case BusFailure::deviceLost: co_return R::success(std::optional<QvDevice>());
    case BusFailure::gatewayLost:
      co_await connection_->close();
      co_return R::error(error(ConnectionToUsbGatewayLostException("ConnectionToUsbGatewayLostException")));
    default: co_return R::error(error(unexpected("setNextPPXAddress", failure)));
  }
}

QCoro::Task<Result<bool, DeviceCommunicationError>> QvBusAddresserHandlerImpl::deAddress(
    std::shared_ptr<QvBusAddresser> addresser, SerialNumber serialNumber,
    std::optional<AddressMode> currentAddressModeToCheck) {
  using R = Result<bool, DeviceCommunicationError>;
  if (currentAddressModeToCheck) {
    try {
      // Only the fact that a device answers counts; what was read is dropped. If it stays silent,
      // the method ends before anything is broadcast.
      co_await addresser->getDevice(*currentAddressModeToCheck);
    } catch (const ConnectionToDeviceLostException&) {
      co_return R::error(error(ConnectionToDeviceLostException("Unable to verify device on bus. Abort deaddressing " +
                                                               displayName(*currentAddressModeToCheck) + ".")));
    }
  }
  std::exception_ptr failure;
  try {
    co_await checkSpeed(addresser);
    // Taking an address away is an assignment too, with pp as the new address. Nothing is read
    // back, so true says only that the broadcast raised no failure.
    co_await addresser->setAddress(serialNumber, AddressMode::pp);
    co_return R::success(true);
  } catch (...) {
    failure = std::current_exception();
  }
  switch (classifyBusFailure(failure)) {
    case BusFailure::gatewayLost:
      co_await connection_->close();
      co_return R::error(error(ConnectionToUsbGatewayLostException("ConnectionToUsbGatewayLostException in deAddress")));
    case BusFailure::foreign: co_return R::error(error(unexpected("deAddress", failure)));
    // The remaining bus failures keep their own error here instead of being wrapped as text like
    // foreign ones.
    default: co_return R::error(deviceErrorOf(failure));
  }
}

}  // namespace halvex::usb
