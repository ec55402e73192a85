/*
 * Reads and writes a single data point over the bus, turning bytes into values with the supplied
 * decoder and values into bytes with the serializer. A data point with a pool ID goes through
 * block requests to that pool; one without goes to the device access, which picks address, memory
 * or plain operation handling from the op code. Requests for confidential data points are marked
 * as such, and their answers are replaced by a fixed text in the log messages written here.
 * Missing profile details raise an ArgumentError or a communication exception before the request
 * concerned is sent.
 */
#include "device_communication/connectivity/usb/usb_device/qv_bus_property_reader.h"

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

// Sets the flag on every request it is given, so callers must pass a request through here before
// invoking the client. Peeks take the same flag through the invoker's constructor instead.
QvRequest markedFor(const DeviceProperty& property, QvRequest request) {
  request.confidential = isConfidentialProperty(property);
  return request;
}

std::string answerText(const DeviceProperty& property, const std::vector<uint8_t>& bytes) {
  return isConfidentialProperty(property) ? kHiddenBytesText : hexText(bytes);
}

}  // namespace

// The privacy flag of the profile decides, and two data points count as confidential by name even
// when that flag is not set.
bool isConfidentialProperty(const DeviceProperty& property) {
  return property.privacy || property.name == "NfcSecurityIdentificationCode" ||
         property.name == "NfcChipIdentification";
}

// Translates in two steps: the bus code gives an address mode, and that mode's number serves as an
// index into the data point's possible values. With possible values {10, 20}, a mode numbered 1
// yields 20, while a mode numbered 2 is out of range and throws.
int64_t addressModeValueForRead(const DeviceProperty& property, uint8_t busCodeRead) {
  static const auto logger = logging::LoggerFactoryInstance::getLoggerByName("GetAddressModeValueForPropertyAndReadValueUseCase");
  auto mode = addressModeFromBusCode(busCodeRead);
  if (!mode) {
    const auto message = "Address mode not found for property " + property.name + " and read value " + std::to_string(busCodeRead);
    logger->error("{Message}", {message});
    throw GeneralUsbDeviceCommunicationException(message);
  }
  const auto& values = property.possibleValues;
  // The cast to an unsigned type turns a negative number into a huge one, so the single upper
  // bound check below rejects it too.
  const auto position = static_cast<size_t>(number(*mode));
  if (!values || position >= values->size()) {
    const auto message = "Address mode value not found for property " + property.name + " and read value " + std::to_string(busCodeRead);
    logger->error("{Message}", {message});
    throw GeneralUsbDeviceCommunicationException(message);
  }
  return (*values)[position];
}

// The opposite direction of addressModeValueForRead, used when writing: the chosen value is looked
// up among the possible values to find the address mode. A missing list and a value with no match
// both throw, so no address is broadcast for them.
AddressMode addressModeForSelectedValue(const DeviceProperty& property, int64_t selectedValue) {
  static const auto logger = logging::LoggerFactoryInstance::getLoggerByName("GetAddressModeForPropertyAndSelectedValueUseCase");
  if (!property.possibleValues) {
    const auto message = "Possible values are missing for property " + property.name;
    logger->error("{Message}", {message});
    throw GeneralUsbDeviceCommunicationException(message);
  }
  auto mode = getFromPossibleValues(selectedValue, *property.possibleValues);
  if (!mode) {
    const auto message = "Address mode not found for property " + property.name + " and selected value " + std::to_string(selectedValue);
    logger->error("{Message}", {message});
    throw GeneralUsbDeviceCommunicationException(message);
  }
  return *mode;
}

QvSlavePoolAccess::QvSlavePoolAccess(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                                     PropertyValueDecoder decoder)
    : client_(std::move(client)),
      addressMode_(addressMode),
      decoder_(std::move(decoder)),
      logger_(logging::LoggerFactoryInstance::getLogger<QvSlavePoolAccess>()) {}

// The property is taken by value so that it lives in the coroutine frame across every suspension;
// a reference could dangle if the caller's object went away first.
QCoro::Task<DevicePropertyValue> QvSlavePoolAccess::read(DeviceProperty property) {
  if (!property.poolId) throw ArgumentError("Pool ID is missing on " + property.name);
  // Every block must be read: a block answered with a bus error fails the data point rather than
  // being replaced by made-up bytes.
  std::vector<uint8_t> bytes;
  for (auto request : QvSlavePoolAccessReadRequestFactory::createRequests(
           addressMode_, static_cast<int>(property.numberOfBytes), static_cast<int>(*property.poolId))) {
    request = markedFor(property, std::move(request));
    // The request is passed without a move because the extractor needs it again to interpret the
    // response.
    auto response = co_await client_->invoke(request);
    auto payload = QvResponsePayloadExtractor::extract(request, response);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  }
  // Blocks can deliver more bytes than the data point has, and the surplus is cut off. With 10
  // bytes declared, 16 received become 10, but 6 received stay 6, since the minimum never pads.
  bytes.resize(std::min<size_t>(bytes.size(), static_cast<size_t>(property.numberOfBytes)));
  co_return decoder_(bytes, property);
}

QCoro::Task<void> QvSlavePoolAccess::write(DeviceProperty property, DevicePropertyValue value) {
  if (!property.poolId) throw ArgumentError("Pool ID is missing on " + property.name);
  // Serializing the whole value first means a value that cannot be serialized fails before any
  // block is sent. An exception between blocks leaves the earlier ones already sent.
  const auto bytes = DevicePropertySerializeExtension::serialize(property, value);
  for (auto request : QvSlavePoolAccessWriteRequestFactory::createRequests(addressMode_, bytes,
                                                                          static_cast<int>(*property.poolId))) {
    request = markedFor(property, std::move(request));
    auto response = co_await client_->invoke(request);
    logger_->debug("Executing {Operation} responded with {Answer}",
                   {request.operation.symbolicName, answerText(property, response.data)});
  }
}

QvSlaveDevice::QvSlaveDevice(std::shared_ptr<QvBusClient> client, AddressMode addressMode, SerialNumber serialNumber,
                             PropertyValueDecoder decoder)
    : client_(std::move(client)),
      addressMode_(addressMode),
      serialNumber_(std::move(serialNumber)),
      decoder_(std::move(decoder)),
      logger_(logging::LoggerFactoryInstance::getLogger<QvSlaveDevice>()) {}

// Three paths fill the same byte buffer and share the decoder call at the end. Peek results are
// cut to the declared size, whereas the payload of a plain operation is decoded at whatever length
// the extractor returns.
QCoro::Task<DevicePropertyValue> QvSlaveDevice::read(DeviceProperty property) {
  if (!property.readOperation) throw ArgumentError("readOperation is missing for " + property.name);
  const auto& operation = *property.readOperation;
  std::vector<uint8_t> bytes;
  if (operation.opCode == QvOpCode::getQvAddress) {
    // Every request is a named local: GCC 12 destroys temporaries of a co_await expression twice.
    auto request = markedFor(property, QvRequest{addressMode_, operation, {}});
    auto response = co_await client_->invoke(std::move(request));
    if (response.data.empty()) throw GeneralUsbDeviceCommunicationException("Empty answer to " + operation.symbolicName);
    // The decoder receives the data point's own value, not the raw bus code, so the result matches
    // the possible values of the profile. It is narrowed to one byte here, which limits this path
    // to values from 0 to 255.
    bytes = {static_cast<uint8_t>(addressModeValueForRead(property, response.data[0]))};
  } else if (operation.opCode == QvOpCode::peek) {
    if (!operation.address) {
      logger_->error(property.name + " QV Peek without address is not allowed");
      throw GeneralUsbDeviceCommunicationException("QV Peek without address is not allowed");
    }
    // The invoker builds its own requests, so confidentiality is handed over here rather than
    // through markedFor.
    QvPeekInvoker peek(client_, addressMode_, isConfidentialProperty(property));
    bytes = co_await peek.invoke(*operation.address, static_cast<int>(property.numberOfBytes));
    logger_->debug("Executing {Operation} responded with {Answer}", {operation.symbolicName, answerText(property, bytes)});
    bytes.resize(std::min<size_t>(bytes.size(), static_cast<size_t>(property.numberOfBytes)));
  } else {
    auto request = markedFor(property, QvRequestFactory::createRequest(addressMode_, {}, operation));
    auto response = co_await client_->invoke(request);
    bytes = QvResponsePayloadExtractor::extract(request, response);
    logger_->debug("Executing {Operation} responded with {Answer}", {operation.symbolicName, answerText(property, bytes)});
  }
  co_return decoder_(bytes, property);
}

QCoro::Task<void> QvSlaveDevice::write(DeviceProperty property, DevicePropertyValue value) {
  if (!property.writeOperation) throw ArgumentError("writeOperation is missing for " + property.name);
  const auto operation = *property.writeOperation;
  const auto bytes = DevicePropertySerializeExtension::serialize(property, value);
  // Setting the address is a broadcast that carries the serial number, so there is no answer to
  // check. Only the first serialized byte selects the value. This object's addressMode_ stays
  // unchanged, so later requests through it still use the former address.
  if (operation.opCode == QvOpCode::setQvAddress) {
    if (bytes.empty()) throw ArgumentError("No value for " + property.name);
    const auto address = addressModeForSelectedValue(property, bytes[0]);
    co_await QvBusAddresserImpl::broadcastAddress(client_, serialNumber_, address, logger_);
    logger_->debug("Executing {Operation} responded with nothing since its broadcast", {operation.symbolicName});
  } else if (operation.opCode == QvOpCode::poke) {
    if (!operation.address) {
      logger_->error(property.name + " QV Poke without address is not allowed");
      throw GeneralUsbDeviceCommunicationException("QV Poke without address is not allowed");
    }
    // The value is split into pokes of limited size, each addressed at the base plus the offset.
    // If the limit were 4, 10 bytes for address 100 would go out as 4 bytes at 100, 4 at 104 and 2
    // at 108. An empty value sends nothing, and an exception partway leaves the earlier pieces
    // sent.
    for (size_t offset = 0; offset < bytes.size(); offset += QvPokeInvoker::kMaxBytesPerPoke) {
      const auto end = std::min(bytes.size(), offset + QvPokeInvoker::kMaxBytesPerPoke);
      auto request = markedFor(property, QvRequestFactory::createQvPokeRequest(
                                             addressMode_, *operation.address + static_cast<int64_t>(offset),
                                             {bytes.begin() + offset, bytes.begin() + end}));
      auto response = co_await client_->invoke(request);
      logger_->debug("Executing {Operation} responded with {Answer}",
                     {operation.symbolicName, answerText(property, response.data)});
    }
  } else {
    // Any other op code carries the whole serialized value in one request. Extraction runs as part
    // of building the log arguments, so an exception from it also ends the write.
    auto request = markedFor(property, QvRequestFactory::createRequest(addressMode_, bytes, operation));
    auto response = co_await client_->invoke(request);
    logger_->debug("Executing {Operation} responded with {Answer}",
                   {operation.symbolicName, answerText(property, QvResponsePayloadExtractor::extract(request, response))});
  }
}

// Both accesses share the client and get the same address mode and decoder, fixed for their
// lifetime. The serial number goes to the device access alone, which needs it for the address
// broadcast.
std::shared_ptr<QvBusPropertyReader> QvBusPropertyReader::fromQvBusClient(std::shared_ptr<QvBusClient> client,
                                                                          AddressMode addressMode,
                                                                          SerialNumber serialNumber,
                                                                          PropertyValueDecoder decoder) {
  return std::make_shared<QvBusPropertyReader>(QvSlavePoolAccess(client, addressMode, decoder),
                                               QvSlaveDevice(client, addressMode, std::move(serialNumber), decoder));
}

QCoro::Task<DevicePropertyValue> QvBusPropertyReader::read(DeviceProperty property) {
  // The pool takes precedence: a data point with both a pool ID and a read operation is read from
  // the pool, and its operation is ignored. The write below follows the same order, so both
  // directions use the same access for such a data point.
  if (property.poolId) co_return co_await pool_.read(std::move(property));
  if (property.readOperation) co_return co_await device_.read(std::move(property));
  throw ArgumentError("Both poolId and readOperation are missing on property " + property.name);
}

QCoro::Task<void> QvBusPropertyReader::write(DeviceProperty property, DevicePropertyValue value) {
  if (property.poolId) {
    co_await pool_.write(std::move(property), std::move(value));
  } else if (property.writeOperation) {
    co_await device_.write(std::move(property), std::move(value));
  } else {
    // Reached for a data point that can be read by an operation but has no way to be written, so
    // an attempted write fails loudly instead of being skipped.
    throw ArgumentError("Both poolId and writeOperation are missing on property " + property.name);
  }
}

}  // namespace halvex::usb
