/*
 * Runs a list of data points one after another through a property reader bound to one address
 * mode, checking for cancellation before each access and timing the whole batch. Reads tolerate a
 * refused pool and return a map without that entry, while writes may begin with a bus login and
 * stop at the first failure. Changing the address mode replaces the property reader.
 */
#include "device_communication/connectivity/usb/usb_device/qv_batch_property_reader.h"

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/device/image/eeprom_data.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {
namespace {
logging::PerformanceMetric metricOf(BaudRate rate, bool write) {
  using M = logging::PerformanceMetric;
  switch (rate) {
    case BaudRate::cbr_1200: return write ? M::usbWrite1200Baud : M::usbRead1200Baud;
    case BaudRate::cbr_9600: return write ? M::usbWrite9600Baud : M::usbRead9600Baud;
    case BaudRate::cbr_38400: break;
  }
  // 38400 baud leaves the switch by its break and lands here, so this return is also the fallback
  // for a value outside the listed cases.
  return write ? M::usbWrite38400Baud : M::usbRead38400Baud;
}
}  // namespace

QvBatchPropertyReader::QvBatchPropertyReader(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                                             SerialNumber serialNumber, Options options)
    : client_(std::move(client)), addressMode_(addressMode), serialNumber_(std::move(serialNumber)), options_(std::move(options)) {
  if (!options_.metrics) options_.metrics = std::make_shared<logging::PerformanceMetricsLoggerProvider>();
  // The default decoder must be in place before setAddressMode below, which copies it into the
  // property reader.
  if (!options_.decoder) options_.decoder = [](const std::vector<uint8_t>& bytes, const DeviceProperty& property) {
    return DevicePropertyValueSerializer::deserialize(bytes, property);
  };
  setAddressMode(addressMode);
}

void QvBatchPropertyReader::setAddressMode(AddressMode addressMode) {
  addressMode_ = addressMode;
  // The property reader keeps the address mode it was built with, so a change needs a new one
  // rather than an update.
  reader_ = QvBusPropertyReader::fromQvBusClient(client_, addressMode, serialNumber_, options_.decoder);
}

void QvBatchPropertyReader::checkCancelled() const {
  if (options_.isCancelled && options_.isCancelled()) throw UserCanceledCommunicationException();
}

QCoro::Task<PropertyToValueMap> QvBatchPropertyReader::read(std::vector<DeviceProperty> properties) {
  auto metric = options_.metrics->createLogger(metricOf(options_.baudRate, false));
  metric->start();
  // The local copy keeps this property reader alive and in use for the whole batch, even if
  // setAddressMode replaces reader_ while the coroutine is suspended.
  auto reader = reader_;
  PropertyToValueMap values;
  for (const auto& property : properties) {
    checkCancelled();
    std::optional<DevicePropertyValue> value;
    try {
      value = co_await reader->read(property);
    } catch (const GeneralUsbDeviceCommunicationException& e) {
      // A pool the device refuses (a bus error answer) leaves that data point without a value; the
      // others are still read. Every other failure ends the read.
      if (!property.poolId || !e.errorCode()) throw;
      static const auto logger = logging::LoggerFactoryInstance::getLoggerByName("QvBatchPropertyReader");
      logger->warning("{Property} was not read: the device answered its pool with {Error}",
                       {property.name, e.toString()});
    }
    if (value) values.set(property, std::move(*value));
  }
  // The metric counts values obtained, not data points requested: five requested with one refused
  // pool gives 4.
  metric->stop(static_cast<int>(values.size()));
  co_return values;
}

QCoro::Task<void> QvBatchPropertyReader::write(PropertyToValueMap values) {
  checkCancelled();
  auto metric = options_.metrics->createLogger(metricOf(options_.baudRate, true));
  metric->start();
  auto reader = reader_;
  // The login goes out before the first value, and a failure of it reaches the caller unchanged
  // because it lies outside the try below.
  if (options_.qvLoginSupport) {
    auto login = QvRequestFactory::createLoginRequest(addressMode_);
    co_await client_->invoke(std::move(login));
  }
  for (const auto& [property, value] : values) {
    checkCancelled();
    // Only a lost connection is translated, with the original exception kept as the cause; other
    // failures propagate as they are. Either way the loop ends and later values are not attempted.
    try {
      co_await reader->write(property, value);
    } catch (const ConnectionToDeviceLostException&) {
      throw NotAllValuesCouldBeWrittenToDeviceException(std::current_exception());
    }
  }
  metric->stop(static_cast<int>(values.size()));
}

}  // namespace halvex::usb
