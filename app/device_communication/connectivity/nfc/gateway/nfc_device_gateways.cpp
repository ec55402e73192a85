/*
 * Talks to a device through its NFC tag in two ways. With power, data points travel as bus
 * requests through the batch reader; without power, the whole memory image is read, decoded,
 * changed and written back. The unpowered path needs an order of calls: a read stores the image in
 * the shared CacheManager under the tag id, and a later write starts from that stored image and
 * fails without it. The base class holds the profile, metadata and driver for both gateways and
 * also raises the write sequence number, which has an effect on the unpowered gateway alone.
 */
#include "device_communication/connectivity/nfc/gateway/nfc_device_gateways.h"

#include "device_communication/connectivity/nfc/connector/nfc_ble_device_metadata.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/usb_device/mock_device_powered_update_use_case.h"
#include "device_communication/connectivity/usb/usb_device/mock_device_update_check_use_case.h"
#include "device_communication/device/powered_arguments_validator.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {

// Null metadata or metadata of another type gives kNoTagConnected, so images of such devices would
// share one cache key.
std::string tagIdOf(const DeviceMetadataPtr& metadata) {
  if (auto nfc = std::dynamic_pointer_cast<const NfcBleDeviceMetadata>(metadata)) return nfc->tagId();
  return kNoTagConnected;
}

std::string listText(const std::vector<DeviceProperty>& properties) {
  std::string text = "[";
  for (size_t i = 0; i < properties.size(); ++i) text += (i ? ", " : "") + properties[i].toString();
  return text + "]";
}

}  // namespace

NfcDeviceGateway::NfcDeviceGateway(DeviceProfilePtr deviceProfile, UiProfile uiProfile, DeviceMetadataPtr metadata,
                                   std::shared_ptr<NfcReaderWriter> driver)
    : deviceProfile_(std::move(deviceProfile)), uiProfile_(std::move(uiProfile)), metadata_(std::move(metadata)), driver_(std::move(driver)) {}

PoweredNfcDeviceGateway::PoweredNfcDeviceGateway(std::shared_ptr<NfcQvBatchPropertyReader> batchReader, DeviceProfilePtr deviceProfile,
                                                 DeviceMetadataPtr metadata, std::shared_ptr<NfcReaderWriter> driver,
                                                 std::shared_ptr<OsApi> osApi, UiProfile uiProfile)
    : NfcDeviceGateway(std::move(deviceProfile), std::move(uiProfile), std::move(metadata), std::move(driver)),
      batchReader_(std::move(batchReader)),
      osApi_(std::move(osApi)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("PoweredNfcDeviceGateway")) {}

QCoro::Task<DeviceConfiguration> PoweredNfcDeviceGateway::readConfiguration(std::vector<DeviceProperty> properties) {
  PoweredReadArgumentsValidator validator(std::move(properties), deviceProfile_, PhysicalChannel::nfc);
  validator.validate();
  auto filtered = validator.filteredPropertiesToReadOrWrite();
  logger_->debug("Reading {Count} properties over QV {Properties}", {std::to_string(filtered.size()), listText(filtered)});
  // The local copy keeps the batch reader alive while the coroutine is suspended. The profile and
  // metadata are still taken from members afterwards, so the gateway itself must outlive the task.
  auto batch = batchReader_;
  usb::MockDeviceUpdateCheckUseCase updateCheck(deviceProfile_, *batch, *batch);
  // Runs on the same batch reader and before the values are read; if it throws, nothing is read.
  co_await updateCheck.execute();
  auto values = co_await batch->read(std::move(filtered));
  co_return DeviceConfiguration(metadata_, deviceProfile_, PhysicalChannel::nfc, std::move(values));
}

QCoro::Task<PropertyToValueMap> PoweredNfcDeviceGateway::writeConfiguration(PropertyToValueMap values) {
  PoweredWriteArgumentsValidator validator(deviceProfile_, PhysicalChannel::nfc, values);
  validator.validate();
  PropertyToValueMap filtered = validator.filteredDevicePropertyValuesToWrite();
  // An empty map has to return here, because batch->write logs in to the device before it looks at
  // the values.
  if (filtered.size() == 0) {
    logger_->debug("No properties to write over QV");
    co_return filtered;
  }
  std::vector<DeviceProperty> written;
  for (const auto& [property, value] : filtered) written.push_back(property);
  logger_->debug("Writing {Count} properties over QV {Properties}", {std::to_string(filtered.size()), listText(written)});
  auto batch = batchReader_;
  // If this throws, the powered update below does not run and the caller gets no map.
  co_await batch->write(filtered);
  usb::MockDevicePoweredUpdateUseCase poweredUpdate(deviceProfile_, PhysicalChannel::nfc, *batch);
  co_await poweredUpdate.execute();
  co_return filtered;
}

// The fallback provider lets the read and the write call createLogger without a null check.
// tagManager may stay null; the write then skips its comparison of tag ids.
PowerlessNfcDeviceGateway::PowerlessNfcDeviceGateway(DeviceProfilePtr deviceProfile, DeviceMetadataPtr metadata,
                                                     std::shared_ptr<NfcReaderWriter> driver, UiProfile uiProfile,
                                                     std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics,
                                                     std::shared_ptr<NfcTagManager> tagManager)
    : NfcDeviceGateway(std::move(deviceProfile), std::move(uiProfile), std::move(metadata), std::move(driver)),
      metrics_(metrics ? std::move(metrics) : std::make_shared<logging::PerformanceMetricsLoggerProvider>()),
      tagManager_(std::move(tagManager)) {}

// The image is cached before it is parsed, so it is there for a later write even if decoding
// throws. The metric is stopped on success only.
QCoro::Task<PropertyToValueMap> PowerlessNfcDeviceGateway::readValues(std::vector<DeviceProperty> properties) {
  auto metric = metrics_->createLogger(logging::PerformanceMetric::powerlessNfcRead);
  metric->start();
  auto driver = driver_;
  auto image = co_await driver->readDataFromMemory();
  CacheManager::instance().storeObjectFor(tagIdOf(metadata_), image);
  // Data points with another access mode are dropped without an error, so they are simply absent
  // from the result.
  std::vector<DeviceProperty> inMemory;
  for (auto& p : properties)
    if (p.propertyAccessMode == PropertyAccessMode::eeprom || p.propertyAccessMode == PropertyAccessMode::both)
      inMemory.push_back(std::move(p));
  auto values = DeviceConfigurationEepromParser::parse(image, inMemory);
  metric->stop(static_cast<int>(values.size()));
  co_return values;
}

QCoro::Task<DeviceConfiguration> PowerlessNfcDeviceGateway::readConfiguration(std::vector<DeviceProperty> properties) {
  auto values = co_await readValues(std::move(properties));
  co_return DeviceConfiguration(metadata_, deviceProfile_, PhysicalChannel::nfc, std::move(values));
}

// Reads the current number with readValues, which also replaces the tag's cached image. With 41 on
// the tag, the returned map carries 42; the map passed in is not changed.
QCoro::Task<PropertyToValueMap> NfcDeviceGateway::increaseNfcWriteSequenceNumber(PropertyToValueMap values) {
  const auto property = deviceProfile_->getDevicePropertyByName(kWriteSequenceNumberProperty);
  auto* powerless = dynamic_cast<PowerlessNfcDeviceGateway*>(this);
  if (!property || !powerless) co_return values;
  std::optional<DevicePropertyValue> current;
  // A communication failure here is not fatal: the caller's values are still written, just without
  // a raised number. Exceptions of other types end the write.
  try {
    std::vector<DeviceProperty> wanted{*property};
    auto read = co_await powerless->readValues(std::move(wanted));
    current = read.get(*property);
  } catch (const DeviceCommunicationException&) {
    co_return values;
  }
  // A missing value and a value that is not a number are treated alike.
  const auto* number = current ? std::get_if<NumberPropertyValue>(&*current) : nullptr;
  if (!number) co_return values;
  PropertyToValueMap raised = values;
  raised.set(*property, NumberPropertyValue{number->value + 1});
  co_return raised;
}

// Needs an earlier read for the same tag id, since the new image is the cached one with the given
// values placed into it. Returns what was written, including the sequence number if one was added.
QCoro::Task<PropertyToValueMap> PowerlessNfcDeviceGateway::writeConfiguration(PropertyToValueMap values) {
  const std::string tagId = tagIdOf(metadata_);
  const auto cached = CacheManager::instance().retrieveObjectFor(tagId);
  if (!cached) throw StateError("EEPROM data missing in cache");
  // Copied before the sequence number is read, because that read stores a new image in the cache.
  // The same copy serves as the base for the changes and as the previous image of the write, so
  // the two differ only by what copyWith changed.
  const EEPROMData base = *cached;
  auto withSequence = co_await increaseNfcWriteSequenceNumber(values);
  auto updated = DeviceConfigurationEepromParser::copyWith(base, withSequence);
  // A silent reconnect on the way (the sequence-number read) may have found another tag: this
  // tag's image must never be written to it.
  if (tagManager_ && tagManager_->tagId() != tagId)
    throw NfcTagMismatchException("Tag " + tagManager_->tagId() + " is in the field instead of " + tagId);
  auto metric = metrics_->createLogger(logging::PerformanceMetric::powerlessNfcWrite);
  metric->start();
  co_await DeviceGatewayWriterHelper::performEEPROMWriteOperation(base, updated, driver_, tagId);
  // Counts the caller's values, not a sequence number added on the way.
  metric->stop(static_cast<int>(values.size()));
  co_return withSequence;
}

QCoro::Task<void> DeviceGatewayWriterHelper::performEEPROMWriteOperation(EEPROMData previous, EEPROMData updated,
                                                                         std::shared_ptr<NfcReaderWriter> driver, std::string tagId) {
  // The cache is updated only after the write has returned. If the write throws, the entry is left
  // alone, so the cache does not claim content that may not have reached the tag.
  co_await driver->writeDataToMemory(previous, updated);
  CacheManager::instance().storeObjectFor(tagId, updated);
}

}  // namespace halvex::nfc
