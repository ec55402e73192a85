/*
 * Reads and writes data points one after the other over the bus, with the NFC driver as the bus
 * client. When the tag is lost, the listener is told, the link is re-established, the tag id is
 * compared with the one noted at the start, and the same data point is tried again. Writes are
 * preceded by a login that is repeated once kLoginInterval has passed. Cancellation is checked
 * before each attempt and again before a reconnect.
 */
#include "device_communication/connectivity/nfc/gateway/nfc_qv_batch_property_reader.h"

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/device/image/eeprom_data.h"
#include "shared/async/clock.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {

// Data points with another access mode are skipped silently by both read and write.
bool onTheBus(const DeviceProperty& property) {
  return property.propertyAccessMode == PropertyAccessMode::qvTunnel || property.propertyAccessMode == PropertyAccessMode::both;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::shared_ptr<NfcQvBatchPropertyReader> NfcQvBatchPropertyReader::fromQvBusClient(std::shared_ptr<NfcReaderWriter> driver,
                                                                                    SerialNumber serialNumber, Links links) {
  // The driver is copied here and moved only in the return below, so the property reader and the
  // login requests use the same driver object.
  auto reader = usb::QvBusPropertyReader::fromQvBusClient(
      driver, usb::AddressMode::pp, std::move(serialNumber),
      [](const std::vector<uint8_t>& bytes, const DeviceProperty& property) {
        return DevicePropertyValueSerializer::deserialize(bytes, property);
      });
  return std::make_shared<NfcQvBatchPropertyReader>(std::move(driver), std::move(reader), std::move(links));
}

NfcQvBatchPropertyReader::NfcQvBatchPropertyReader(std::shared_ptr<NfcReaderWriter> driver,
                                                   std::shared_ptr<usb::QvBusPropertyReader> reader, Links links)
    : driver_(std::move(driver)),
      reader_(std::move(reader)),
      links_(std::move(links)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("NfcQvBatchPropertyReader")) {
  // Only metrics gets a default. connectionState and operationStatus may be null, but tagManager
  // and reconnect are used without a check and must be set.
  if (!links_.metrics) links_.metrics = std::make_shared<logging::PerformanceMetricsLoggerProvider>();
}

void NfcQvBatchPropertyReader::checkCancelled() const {
  if (links_.operationStatus && links_.operationStatus->isCancelled()) throw usb::UserCanceledCommunicationException();
}

void NfcQvBatchPropertyReader::connectionLost() const {
  logger_->info("Connection lost");
  if (links_.connectionState) links_.connectionState->onConnectionStateChanged(ConnectionState::connectionLost);
}

QCoro::Task<void> NfcQvBatchPropertyReader::reconnectToSameTag(std::string tagId) {
  co_await links_.reconnect();
  // Values of two devices must never end up in one configuration.
  if (links_.tagManager->tagId() != tagId)
    throw NfcTagMismatchException("Tag " + links_.tagManager->tagId() + " answered instead of " + tagId);
  // Sent only once the id matches, so after a foreign tag the listener has heard connectionLost
  // but not reconnected.
  if (links_.connectionState) links_.connectionState->onConnectionStateChanged(ConnectionState::reconnected);
}

QCoro::Task<PropertyToValueMap> NfcQvBatchPropertyReader::read(std::vector<DeviceProperty> properties) {
  driver_->resetPrefetchCaching();
  std::vector<DeviceProperty> unique;
  // Duplicates are dropped and the first occurrence keeps its place: A, B, A is read as A, B.
  for (auto& p : properties)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(std::move(p));
  auto metric = links_.metrics->createLogger(logging::PerformanceMetric::poweredNfcRead);
  metric->start();
  // Noted once for the whole batch. Each reconnect is compared with this id, not with the tag seen
  // last.
  const std::string tagId = links_.tagManager->tagId();
  auto reader = reader_;
  PropertyToValueMap values;
  for (const auto& property : unique) {
    // Repeats one data point until it is read, with no limit on attempts. Cancellation or a failed
    // reconnect leaves the loop by exception, and the values read so far are then discarded.
    for (;;) {
      checkCancelled();
      if (!onTheBus(property)) break;
      logger_->info("Reading property: {Property}", {property.toString()});
      // C++ does not allow co_await inside a catch handler, so the loss is only noted there and
      // the reconnect happens after it.
      bool lost = false;
      try {
        auto value = co_await reader->read(property);
        values.set(property, std::move(value));
        if (!values.contains(property)) logger_->warning("Property {Name} is null", {property.name});
      } catch (const NfcTagLostException&) {
        lost = true;
      }
      if (!lost) break;
      checkCancelled();
      connectionLost();
      co_await reconnectToSameTag(tagId);
    }
  }
  metric->stop(static_cast<int>(values.size()));
  co_return values;
}

// With written at 0 the device is unchanged as far as is known, so the original failure is passed
// on. With 3 values written, the caller gets the exception for a partial write, with the failure
// inside it. Exceptions of other types pass through untouched.
QCoro::Task<void> NfcQvBatchPropertyReader::reconnectDuringWrite(std::string tagId, int written) {
  std::exception_ptr failure;
  try {
    co_await reconnectToSameTag(std::move(tagId));
  } catch (const NfcDeviceCommunicationException&) {
    failure = std::current_exception();
  }
  if (failure) {
    logger_->error("Custom error: could not reconnect to the gateway");
    if (written == 0) std::rethrow_exception(failure);
    throw NotAllValuesCouldBeWrittenToDeviceException(failure);
  }
}

// Tries once more after a lost tag; a second loss during that retry goes to the caller as
// NfcTagLostException. written is needed only to choose the exception if the reconnect fails.
QCoro::Task<void> NfcQvBatchPropertyReader::login(std::string tagId, int written) {
  auto driver = driver_;
  bool lost = false;
  try {
    auto request = usb::QvRequestFactory::createLoginRequest(usb::AddressMode::pp);
    co_await driver->invoke(std::move(request));
  } catch (const NfcTagLostException&) {
    lost = true;
  }
  if (lost) {
    connectionLost();
    // The login unlocks the device for the writes after it: it must reach the same tag.
    co_await reconnectDuringWrite(tagId, written);
    auto request = usb::QvRequestFactory::createLoginRequest(usb::AddressMode::pp);
    co_await driver->invoke(std::move(request));
  }
  logger_->debug("Successfully logged in.");
}

QCoro::Task<void> NfcQvBatchPropertyReader::write(PropertyToValueMap values) {
  auto metric = links_.metrics->createLogger(logging::PerformanceMetric::poweredNfcWrite);
  metric->start();
  // Taken before anything is sent, so that a tag swapped during the first login is caught too.
  const std::string tagId = links_.tagManager->tagId();
  int written = 0;
  co_await login(tagId, written);
  auto lastLogin = Clock::current().now();
  auto reader = reader_;
  for (const auto& [property, value] : values) {
    for (;;) {
      checkCancelled();
      if (!onTheBus(property)) break;
      const std::string valueText = halvex::toString(value);
      logger_->info("Writing property {Name} with value {Value}", {quoted(property.name), quoted(valueText)});
      // Checked before each attempt, so a retry after a long reconnect logs in again too. At 7999
      // ms the write goes ahead, at 8000 ms a login comes first.
      if (Clock::current().now() - lastLogin >= kLoginInterval) {
        co_await login(tagId, written);
        logger_->info("Successful login after the login interval has elapsed.");
        lastLogin = Clock::current().now();
      }
      bool lost = false;
      try {
        co_await reader->write(property, value);
        // Counted only after the write has returned. A write interrupted by a lost tag is sent
        // again although it may already have reached the device, and is counted once.
        ++written;
        logger_->info("Successfully written property {Name} with value {Value}. Took {Ms} ms.",
                      {quoted(property.name), quoted(valueText),
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().now() - lastLogin).count())});
      } catch (const NfcTagLostException&) {
        lost = true;
      }
      if (!lost) break;
      checkCancelled();
      logger_->error("Error writing property. Connection lost");
      connectionLost();
      co_await reconnectDuringWrite(tagId, written);
    }
  }
  // Reached only when the whole map was handled; data points that are not on the bus are not in
  // the count.
  metric->stop(written);
}

}  // namespace halvex::nfc
