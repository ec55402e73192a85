/*
 * Sets up, restores and ends the NFC connection to a device. Connecting polls for a tag, then
 * checks the tunnel, reads the device version, loads the matching profiles and builds a gateway
 * for a powered or a powerless device. A tag lost during that setup leads to a reconnect and a
 * fresh setup. The connection manager is shared with the gateways, which reach its tag manager
 * through it. Sheet texts and the write flag must be set before connecting; the hooks after
 * reading, writing or an error choose the closing text and disconnect.
 */
#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"

#include "device_communication/connectivity/nfc/gateway/nfc_device_gateways.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "device_communication/device/device_metadata_kinds.h"
#include "shared/async/clock.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {
// The entry number with its high byte first: 0xC3 * 256 + 0x56 = 195 * 256 + 86 = 50006.
const std::vector<uint8_t> kDeviceVersionPool{0xC3, 0x56};  // datapool entry 50006

// A free function taking the pointer by value, so the coroutine frame owns its copy; a capturing
// coroutine lambda would lose its captures if the lambda were destroyed while suspended. The
// locked pointer keeps the connector alive until the reconnect ends, and a connector that is
// already gone is reported as a lost tag.
QCoro::Task<void> reconnectThrough(std::weak_ptr<NfcDeviceConnectorImpl> weak) {
  auto self = weak.lock();
  if (!self) throw NfcTagLostException("NFC connection closed");
  co_await self->reconnect();
}
}  // namespace

NfcDeviceConnectorImpl::NfcDeviceConnectorImpl(Dependencies dependencies)
    : d_(std::move(dependencies)), logger_(logging::LoggerFactoryInstance::getLoggerByName("NfcDeviceConnector")) {
  if (!d_.metrics) d_.metrics = std::make_shared<logging::PerformanceMetricsLoggerProvider>();
}

void NfcDeviceConnectorImpl::reportState(ConnectionState state) const {
  if (d_.connectionState) d_.connectionState->onConnectionStateChanged(state);
}

// Needs the connector to be owned by a shared_ptr, or shared_from_this() throws. The reconnect
// callback holds only a weak pointer, so a batch reader does not keep the connector alive.
NfcQvBatchPropertyReader::Links NfcDeviceConnectorImpl::batchLinks() {
  std::weak_ptr<NfcDeviceConnectorImpl> weak = shared_from_this();
  auto reconnect = [weak]() { return reconnectThrough(weak); };
  // An aliasing pointer: it points at the tag manager but shares ownership of the connection
  // manager, which therefore lives as long as the links do.
  auto tagManager = std::shared_ptr<NfcTagManager>(d_.connectionManager, &d_.connectionManager->tagManager());
  return {tagManager, reconnect, d_.connectionState, d_.operationStatus, d_.metrics};
}

QCoro::Task<HalvexDevicePtr> NfcDeviceConnectorImpl::connect() {
  // Keeps the connector alive while this coroutine is suspended, even if the caller drops its own
  // pointer.
  auto self = shared_from_this();
  // The fields are filled by position, with the write flag between the texts, so the order here
  // must follow NfcSessionTexts.
  NfcSessionTexts texts{messages_.alert, messages_.error, isWriteOperation_, messages_.reApproach,
                        messages_.read,  messages_.connectionLost, messages_.write};
  std::shared_ptr<NfcReaderWriter> driver;
  try {
    driver = co_await d_.connectionManager->connect(std::move(texts));
  } catch (const NfcPollingTimeoutException&) {
    // A polling timeout becomes "no tag found" with the timeout attached as its cause; other
    // exceptions from connecting pass through unchanged.
    throw NfcNoTagFoundException(std::nullopt, std::current_exception());
  }
  reportState(ConnectionState::connected);
  logger_->info("NFC chip: {Chip}", {chipNameOf(driver->deviceChipType())});
  // Rounds 0 to 9 may each end in a reconnect, and a loss in round 10 is rethrown: at most eleven
  // setup attempts with ten reconnects between them.
  for (int round = 0;; ++round) {
    bool lost = false;
    try {
      co_return co_await createDevice(driver);
    } catch (const NfcTagLostException&) {
      // Bounded: a tag that keeps slipping away must not keep the flow here for ever.
      if (round >= kMaxReconnectRounds) throw;
      // C++ forbids co_await inside a catch handler, so the handler only sets this flag and the
      // reconnect follows after it.
      lost = true;
    }
    if (!lost) continue;
    // Checked before reconnecting, so a user who has cancelled is not asked to hold the device to
    // the phone again.
    if (d_.operationStatus && d_.operationStatus->isCancelled()) throw usb::UserCanceledCommunicationException();
    logger_->info(round == 0 ? "NFC tag lost during connection setup. Reconnecting..." : "NFC tag lost during reconnection. Trying again...");
    reportState(ConnectionState::connectionLost);
    // Copied before the reconnect, so the comparison below still has the old id whatever the tag
    // manager holds by then.
    const std::string tagId = d_.connectionManager->tagManager().tagId();
    // This call is outside the try block: if it throws, connect() ends at once and the remaining
    // rounds are not used.
    co_await reconnect();
    reportState(ConnectionState::reconnected);
    // Another tag (or chip) needs a driver of its own: the old one keeps the first tag's state.
    if (d_.connectionManager->tagManager().tagId() != tagId) {
      driver = d_.connectionManager->buildReaderWriter();
      logger_->info("NFC chip: {Chip}", {chipNameOf(driver->deviceChipType())});
    }
  }
}

// Runs from the start in every round, so nothing from a half-finished setup is reused except the
// driver. It builds two gateways: a provisional one through which the metadata is read, and the
// final one that carries this metadata.
QCoro::Task<HalvexDevicePtr> NfcDeviceConnectorImpl::createDevice(std::shared_ptr<NfcReaderWriter> driver) {
  auto checker = NfcQvTunnelChecker::create(driver);
  const auto tunnel = co_await checker->performInternalTunnelCheck();
  co_await driver->initialize();
  std::optional<DeviceVersion> version;
  // The version comes over the QV bus only if the tunnel is open and the protocol result has a
  // datapool id; otherwise it is read from tag memory. A locked device takes the memory path too
  // and is rejected further down.
  if (!tunnel.nfcProtocolQueryResult->datapoolId() || tunnel.qvTunnelState != QvTunnelState::open) {
    version = co_await driver->readDeviceVersionFromEEPROM();
  } else {
    auto request = usb::QvRequestFactory::createRequest(usb::AddressMode::pp, kDeviceVersionPool, usb::PredefinedQvOperations::getData());
    auto response = co_await driver->invoke(request);
    const auto bytes = usb::QvResponsePayloadExtractor::extract(request, response);
    if (bytes.size() != 4)
      throw GeneralNfcDeviceCommunicationException("Received device version " + usb::byteListText(bytes) +
                                                   " does not match required length of 4 bytes.");
    // The first byte is the header version, the other three form one number with the high byte
    // first: 01 02 03 04 gives header 1 and 0x020304 = 131844.
    version = DeviceVersion(bytes[0], (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3]);
  }
  if (version->headerVersion() == 0) {
    logger_->error("Device has uninitialized EEPROM. Connect device to power.");
    throw EepromUninitializedException("Device has uninitialized EEPROM. Connect device to power.");
  }
  const std::string name = version->profileName();
  logger_->info("Device profile: {Name}, UI profile {Name}", {name, name});
  const auto loadStart = Clock::current().now();
  auto profile = co_await d_.deviceProfiles->load(name);
  if (!profile) {
    logger_->error("Device profile {Name} could not be loaded", {name});
    throw NoMatchingDeviceProfileException();
  }
  auto uiProfile = co_await d_.uiProfiles->load(profile, name);
  logger_->info("Profiles loaded in {Ms}ms",
                {std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().now() - loadStart).count())});

  // Throws for a locked device, so no gateway is built for it; uninitialized memory or a missing
  // profile is reported before this point.
  const bool powered = tunnel.isDeviceIsPowered(*logger_);
  auto& tagManager = d_.connectionManager->tagManager();
  auto metadataWith = [&](const DeviceMetadata& base, DeviceChipType chip) {
    return std::make_shared<NfcBleDeviceMetadata>(
        base, NfcBleDeviceMetadata::Nfc{chip, tunnel.qvTunnelState, tunnel.nfcProtocolQueryResult->protocolVersion(), tagManager.tagId()});
  };
  auto makeGateway = [&](DeviceMetadataPtr metadata) -> HalvexDevicePtr {
    if (powered) {
      // The batch reader is bound to the serial number in the metadata, which is one reason the
      // provisional gateway cannot simply be kept.
      auto reader = NfcQvBatchPropertyReader::fromQvBusClient(driver, metadata->serialNumber(), batchLinks());
      return std::make_shared<PoweredNfcDeviceGateway>(reader, profile, metadata, driver, d_.osApi, uiProfile);
    }
    return std::make_shared<PowerlessNfcDeviceGateway>(profile, metadata, driver, uiProfile, d_.metrics,
                                                       std::shared_ptr<NfcTagManager>(d_.connectionManager, &tagManager));
  };
  // Type and serial number are not known yet, and the firmware version is present only if the
  // tunnel check could read it. The chip type is a placeholder as well; the final metadata takes
  // it from the driver.
  const DeviceMetadata provisionalBase("", SerialNumber::unknown(), powered, profile->deviceProfileOrigin(), version,
                                       tunnel.firmwareVersion);
  auto provisional = makeGateway(metadataWith(provisionalBase, DeviceChipType::ams));
  auto read = co_await DeviceMetadataReader::read(provisional);
  const DeviceMetadata finalBase(read->deviceType(), read->serialNumber(), powered, read->deviceProfileOrigin(), version,
                                 read->firmwareVersion(), read->nfcChipIdentification(), read->nfcSecurityIdentificationCode());
  co_return makeGateway(metadataWith(finalBase, driver->deviceChipType()));
}

QCoro::Task<void> NfcDeviceConnectorImpl::reconnect() {
  try {
    co_await d_.connectionManager->reconnect();
  } catch (const DeviceCommunicationException& e) {
    logger_->error("Reconnecting to the tag failed with {Exception}", {e.toString()});
    throw;
  }
  logger_->info("Successfully reconnected to the tag");
}

// At most one text is given by the callers here. Mind the order: this method takes the success
// text first, the connection manager the error text first, and as both have the same type the
// compiler would not notice a swap.
QCoro::Task<void> NfcDeviceConnectorImpl::disconnectWith(std::optional<std::string> successText, std::optional<std::string> errorText) {
  try {
    co_await d_.connectionManager->disconnect(std::move(errorText), std::move(successText));
  } catch (const DeviceCommunicationException& e) {
    logger_->error("Disconnecting from the tag failed with {Type}", {e.typeName()});
    throw;
  }
  logger_->info("Successfully disconnected from the tag.");
}

QCoro::Task<void> NfcDeviceConnectorImpl::disconnect() { co_await disconnectWith(std::nullopt, std::nullopt); }

// A write flow that ends with a read still closes with the write text, because the flag decides
// and not the hook. The text is copied, so the messages stay available for the next connection.
QCoro::Task<void> NfcDeviceConnectorImpl::onAfterRead() {
  std::string text = isWriteOperation_ ? messages_.writeFinished : messages_.readFinished;
  co_await disconnectWith(std::move(text), std::nullopt);
}

QCoro::Task<void> NfcDeviceConnectorImpl::onAfterWrite(bool) {
  std::string text = messages_.writeFinished;
  co_await disconnectWith(std::move(text), std::nullopt);
}

// Hands back the error it was given. A DeviceCommunicationException from disconnecting is
// swallowed so that it cannot replace the original error.
QCoro::Task<DeviceCommunicationError> NfcDeviceConnectorImpl::onException(DeviceCommunicationError error) {
  bool failed = false;
  try {
    std::string text = messages_.error;
    co_await disconnectWith(std::nullopt, std::move(text));
  } catch (const DeviceCommunicationException&) {
    failed = true;
  }
  if (failed) logger_->debug("Ignoring failed disconnect on exception");
  co_return error;
}

std::shared_ptr<NfcDeviceConnector> NfcDeviceConnectorFactory::create(ioc::ServiceProvider& provider) {
  auto osApi = provider.get<OsApi>();
  auto tagManager = std::make_shared<NfcTagManager>(osApi);
  auto connectionManager = std::make_shared<NfcConnectionManager>(tagManager, std::make_shared<NfcReaderWriterFactory>());
  // The null metrics provider makes the constructor create one.
  return std::make_shared<NfcDeviceConnectorImpl>(NfcDeviceConnectorImpl::Dependencies{
      connectionManager, provider.get<ConnectionStateListener>(), provider.get<OperationStatusTracker>(), osApi,
      provider.get<DeviceProfileRepository>(), provider.get<UiProfileRepository>(), nullptr});
}

void addNfcDeviceConnector(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<NfcDeviceConnector>(
      [](ioc::ServiceProvider& provider) { return NfcDeviceConnectorFactory::create(provider); });
}

}  // namespace halvex::nfc
