/*
 * Gets a device's type name in one of three ways: from a data pool in several blocks, from memory
 * in one read, or from a name fixed beforehand. Both bus readers pass their bytes through
 * deviceTypeText, so their names are decoded alike.
 */
#include "device_communication/connectivity/usb/qv_bus_scanner/device_type_readers.h"

#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "domain/profiles/device_profile/string_property_encoder_decoder.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

std::string deviceTypeText(const std::vector<uint8_t>& bytes) {
  // Bytes that cannot be decoded give an empty name instead of a failure.
  return Latin1EncoderDecoder::instance()->decode(bytes).value_or("");
}

QCoro::Task<DeviceType> DatapoolDeviceTypeReader::read(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                                                       int numOfAttempts) const {
  static const auto logger = logging::LoggerFactoryInstance::getLogger<DatapoolDeviceTypeReader>();
  auto requests = QvSlavePoolAccessReadRequestFactory::createRequests(addressMode, kTypeLength, kTypePool);
  std::string requestList;
  for (const auto& r : requests) requestList += (requestList.empty() ? "" : ", ") + r.toString();
  logger->debug("Logger qvRequests {Requests}", {"[" + requestList + "]"});
  std::vector<uint8_t> payload;
  // Blocks are asked for one after the other, so the payload keeps the order of the requests. The
  // attempts count for each block, not for the whole text.
  for (auto& request : requests) {
    std::optional<QvResponse> response;
    try {
      response = co_await client->invoke(request, numOfAttempts);
    } catch (const GeneralUsbDeviceCommunicationException& e) {
      if (!e.errorCode()) throw;  // only bus error answers leave a block out
    }
    // A left-out block leaves no gap: if the second of three fails with a bus error, the third
    // follows directly on the first.
    if (response) payload.insert(payload.end(), response->data.begin(), response->data.end());
  }
  logger->debug("Payload: {Payload}", {byteListText(payload)});
  co_return DeviceType{deviceTypeText(payload)};
}

QCoro::Task<DeviceType> QvPeekDeviceTypeReader::read(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                                                     int numOfAttempts) const {
  QvPeekInvoker peek(client, addressMode);
  // Unlike the data pool reader, this one lets a bus error through.
  auto bytes = co_await peek.invoke(memoryAddress_, length_, numOfAttempts);
  co_return DeviceType{deviceTypeText(bytes)};
}

QCoro::Task<DeviceType> PredefinedDeviceType::read(std::shared_ptr<QvBusClient>, AddressMode, int) const {
  co_return DeviceType{name_};
}

}  // namespace halvex::usb
