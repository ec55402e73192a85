/*
 * Turns addressing jobs into requests on the bus: it assigns an address by broadcast, reads back
 * who is at an address, and collects the serial number and type name of a device. Requests go
 * through the shared client, while the link is used only for the baud rate. An assignment gets no
 * answer, so a caller that needs certainty follows setAddress with verifyDeviceAddress.
 */
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser.h"

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/kpl_device_categories.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_readers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

QvBusAddresserImpl::QvBusAddresserImpl(std::shared_ptr<QvBusClient> client, std::shared_ptr<QvBusLink> link)
    : client_(std::move(client)),
      link_(std::move(link)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("QvBusAddresserImpl")) {}

QCoro::Task<void> QvBusAddresserImpl::setBaudrate(BaudRate rate) {
  // An unchanged rate leaves the link alone, so callers can set it before each operation.
  if (link_->baudRate() != rate) co_await link_->change(rate);
}

std::vector<uint8_t> QvBusAddresserImpl::setAddressParameters(const SerialNumber& serialNumber, AddressMode address) {
  const auto bytes = SerialNumberSerializer::serialize(serialNumber);
  // Serialized bytes 10 11 12 13 14 15 16 become 10 11 12 13 16 plus the bus code. Index 6 is
  // read, so the serializer has to deliver at least seven bytes.
  return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[6], busCode(address)};
}

QCoro::Task<void> QvBusAddresserImpl::broadcastAddress(std::shared_ptr<QvBusClient> client, SerialNumber serialNumber,
                                                       AddressMode address, logging::LoggerPtr logger) {
  try {
    // The request itself goes to the broadcast address; the address being assigned travels only in
    // the parameters.
    auto request = QvRequestFactory::createRequest(AddressMode::broadcast, setAddressParameters(serialNumber, address),
                                                   PredefinedQvOperations::setQvAddress());
    co_await client->invoke(std::move(request));
  } catch (const ConnectionToDeviceLostException&) {
    logger->debug("ConnectionToDeviceLostException but its broadcast so ok");
  }
}

QCoro::Task<void> QvBusAddresserImpl::setAddress(SerialNumber serialNumber, AddressMode address) {
  co_await broadcastAddress(client_, std::move(serialNumber), address, logger_);
}

QCoro::Task<std::optional<SerialNumber>> QvBusAddresserImpl::getSerialNumberForAddress(AddressMode address) {
  try {
    QvSerialNumberReader serialReader(client_);
    auto serialNumber = co_await serialReader.read(address);
    logger_->debug("Address {Address} is used by device with serial number {Serial}",
                   {toString(address), serialNumber.toString()});
    co_return serialNumber;
  } catch (const ConnectionToDeviceLostException& e) {
    if (isCausedByInvalidCrc(e)) throw;  // checksum errors came first: devices answered
  }
  // Reached only when the connection was lost without checksum errors, which counts as a free
  // address.
  co_return std::nullopt;
}

// False means a device answered with another serial number. Silence is no false: the reader's
// exception passes on.
QCoro::Task<bool> QvBusAddresserImpl::verifyDeviceAddress(SerialNumber serialNumber, AddressMode address) {
  QvSerialNumberReader serialReader(client_);
  auto read = co_await serialReader.read(address);
  logger_->debug("Serial number read: {Read}, expected: {Expected}", {read.toString(), serialNumber.toString()});
  co_return read == serialNumber;
}

QCoro::Task<QvDevice> QvBusAddresserImpl::getDevice(AddressMode address) {
  QvSerialNumberReader serialReader(client_);
  auto serialNumber = co_await serialReader.read(address, 3);
  DeviceType type;
  // The serial number has to be read first because it selects the category. Without a category the
  // type text comes from the data pool.
  if (auto category = KplDeviceCategories::getCategory(serialNumber)) {
    type = co_await category->readDeviceType(client_, address, 3);
  } else {
    DatapoolDeviceTypeReader reader;
    type = co_await reader.read(client_, address, 3);
  }
  logger_->debug("Device type: {DeviceType}", {type.toString()});
  co_return QvDevice{address, type.name, serialNumber.toString(), false, BaudRate::cbr_1200};
}

QCoro::Task<SerialNumber> QvBusAddresserImpl::getPpxSerial() {
  QvSerialNumberReader serialReader(client_);
  co_return co_await serialReader.read(AddressMode::ppx, 3);
}

}  // namespace halvex::usb
