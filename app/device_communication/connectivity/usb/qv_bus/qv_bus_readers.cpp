/*
 * Turns bus answers into two domain values, a serial number and a data layout version. Each reader
 * builds one request, awaits the shared client and cuts the payload out with the range stored in
 * that same request's operation, so request and response must stay paired. A payload of the wrong
 * form becomes a GeneralDeviceCommunicationException, while bus failures pass through from the
 * client.
 */
#include "device_communication/connectivity/usb/qv_bus/qv_bus_readers.h"

#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

QvSerialNumberReader::QvSerialNumberReader(std::shared_ptr<QvBusClient> client)
    : client_(std::move(client)), logger_(logging::LoggerFactoryInstance::getLogger<QvSerialNumberReader>()) {}

QCoro::Task<SerialNumber> QvSerialNumberReader::read(AddressMode addressMode, int numOfAttempts) {
  auto request = QvRequestFactory::createRequest(addressMode, {}, PredefinedQvOperations::getSeriesNo());
  auto response = co_await client_->invoke(request, numOfAttempts);
  auto serialNumber = SerialNumberSerializer::deserialize(QvResponsePayloadExtractor::extract(request, response));
  if (!serialNumber) {
    logger_->debug("Invalid serial number .");
    throw GeneralDeviceCommunicationException("Invalid serial number");
  }
  co_return *serialNumber;
}

DatapoolDeviceVersionReader::DatapoolDeviceVersionReader(std::shared_ptr<QvBusClient> client)
    : client_(std::move(client)),
      logger_(logging::LoggerFactoryInstance::getLogger<DatapoolDeviceVersionReader>()) {}

QCoro::Task<DeviceVersion> DatapoolDeviceVersionReader::read(AddressMode addressMode) {
  // Four bytes fit in the opening get-data request, so the list has exactly one element and
  // front() is the whole read.
  auto request = QvSlavePoolAccessReadRequestFactory::createRequests(addressMode, 4, kDeviceVersionPool).front();
  auto response = co_await client_->invoke(request);
  auto payload = QvResponsePayloadExtractor::extract(request, response);
  // Logged before the length check, so that a payload of the wrong length can still be seen in the
  // log.
  logger_->debug("Device data version: {Bytes}", {byteListText(payload)});
  if (payload.size() != 4)
    throw GeneralDeviceCommunicationException("Device data version length is invalid: " + std::to_string(payload.size()));
  // Bytes 1 to 3 form one big-endian number: {2, 1, 0, 5} gives 2 and 65536 + 5 = 65541.
  co_return DeviceVersion(payload[0], (uint32_t(payload[1]) << 16) | (uint32_t(payload[2]) << 8) | payload[3]);
}

}  // namespace halvex::usb
