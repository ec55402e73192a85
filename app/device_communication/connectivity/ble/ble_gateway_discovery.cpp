/*
 * Finds gateways by scanning, and holds at most one of them connected. Device lists pass through a
 * restart after errors, a time limit and a name filter before the manager merges them into the
 * gateways known since the last startDiscovery(). Connecting looks an id up there, so a gateway
 * has to be discovered first. Once connected, a listener on the gateway's loss clears the held
 * gateway and publishes the change. A firmware update turns that listener's reporting off while
 * the gateway restarts, then connects to it again.
 */
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"

#include <regex>

#include <QTimer>

#include "shared/async/post.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ble {
namespace {

// Rethrowing is how the content of an exception_ptr is reached. The pointer must not be null;
// anything not derived from std::exception gives "unknown error".
std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

// Cut to whole UTF-8 characters within the byte limit.
std::string withinBytes(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut would
  // split a character, so the end moves back. With limit 28, 27 ASCII letters and a two-byte "é"
  // make 29 bytes: text[28] is a continuation byte, text[27] the lead byte, so 27 bytes remain.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

BlePluginWrapper::BlePluginWrapper(std::shared_ptr<ble_plugin::BleScanner> scanner)
    : scanner_(scanner ? std::move(scanner) : std::make_shared<ble_plugin::BleScanner>()),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("BlePluginWrapper")) {}

void BlePluginWrapper::startScan(const std::vector<ble_plugin::BlePluginUuid>& withServices) {
  try {
    scanner_->startScan(withServices);
  } catch (const std::exception& e) {
    logger_->error("Error while starting scan of BLE devices: {Failure}", {std::string(e.what())});
    // Rethrown under this layer's own type, so callers need not know the plug-in's exceptions.
    throw BlePluginException(BleCommunicationError::startScan, e.what());
  }
}

void BlePluginWrapper::stopScan() { scanner_->stopScan(); }

Stream<BleScannerState> BlePluginWrapper::scannerState() const {
  return scanner_->state().map([](const ble_plugin::BlePluginScannerState& state) {
    BleScannerState mapped;
    // Copies id and name into this layer's own type, which keeps plug-in types out of the layers
    // above.
    for (const auto& d : state.discoveredDevices) mapped.devices.push_back({d.id, d.name});
    return mapped;
  });
}

BleDeviceScannerImpl::BleDeviceScannerImpl(std::shared_ptr<BlePluginWrapper> wrapper)
    : wrapper_(std::move(wrapper)), logger_(logging::LoggerFactoryInstance::getLoggerByName("BleDeviceScannerImpl")) {}

// Reports failure as false instead of throwing, also when a UUID cannot be parsed. scan() turns
// that into its error result, and the restart timer calls it where no caller could catch an
// exception.
bool BleDeviceScannerImpl::startWrapperScan() {
  try {
    std::vector<ble_plugin::BlePluginUuid> uuids;
    for (const char* text : kGatewayServiceUuids) uuids.push_back(ble_plugin::BlePluginUuid::parse(text));
    wrapper_->startScan(uuids);
    return true;
  } catch (const std::exception& e) {
    logger_->error("Error while starting scan of BLE devices: {Failure}", {std::string(e.what())});
    return false;
  }
}

Result<Stream<std::vector<BleDevice>>, BleDeviceScannerError> BleDeviceScannerImpl::scan() {
  // Makes a restart still pending from an earlier scan stale, so that it does not start a second
  // scan on top of this one.
  ++generation_;
  // Listen first: the first states of a scan are published while it starts.
  std::weak_ptr<BleDeviceScannerImpl> weak = weak_from_this();
  auto source = wrapper_->scannerState();
  // Each listener subscribes to the source on its own. The closure holds the scanner weakly, so a
  // listener does not keep it alive; weak_from_this() works only when the scanner is owned by a
  // shared_ptr. Source errors are handled here and not passed to the observer, who just sees lists
  // resume after the restart.
  auto devices = Stream<std::vector<BleDevice>>([source, weak](StreamObserver<std::vector<BleDevice>> observer) {
    return source.listen([observer](const BleScannerState& state) { if (observer.onData) observer.onData(state.devices); },
                         [weak](std::exception_ptr error) {
                           auto self = weak.lock();
                           if (!self) return;
                           self->logger_->error("Error in the bleDevice stream. Error: {Error} {Text}", {"BleScanFailure", errorText(error)});
                           self->wrapper_->stopScan();
                           // Remembered to tell at the timeout whether anyone stopped or rescanned
                           // meanwhile. If the error came in generation 1 and stopScan() made it
                           // 2, the timer finds 2 instead of 1 and does nothing.
                           const int generation = self->generation_;
                           QTimer::singleShot(kRestartDelay, currentThreadContext(), [weak, generation] {
                             auto again = weak.lock();
                             if (again && again->generation_ == generation) again->startWrapperScan();
                           });
                         });
  });
  if (!startWrapperScan()) return Result<Stream<std::vector<BleDevice>>, BleDeviceScannerError>::error(BleDeviceScannerError::generalError);
  return Result<Stream<std::vector<BleDevice>>, BleDeviceScannerError>::success(devices);
}

void BleDeviceScannerImpl::stopScan() {
  // Must change with each stop, or a restart scheduled before it would switch the scan on again.
  ++generation_;
  wrapper_->stopScan();
}

HalvexGatewayScanner::HalvexGatewayScanner(std::shared_ptr<BleDeviceScannerImpl> deviceScanner,
                                           std::chrono::milliseconds timeLimit)
    : deviceScanner_(std::move(deviceScanner)), timeLimit_(timeLimit) {}

namespace {
// Every time limit without a device list gives an empty one; each list and each stand-in starts
// the count again.
Stream<std::vector<BleDevice>> withTimeLimit(Stream<std::vector<BleDevice>> devices, std::chrono::milliseconds limit) {
  // The timer is made per listener and needs an event loop in the listening thread. With a limit
  // of 10 s and the last list at 4 s, empty lists follow at 14 s and 24 s until a real one
  // arrives.
  return Stream<std::vector<BleDevice>>([devices, limit](StreamObserver<std::vector<BleDevice>> observer) {
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(limit);
    // The callbacks hold the timer weakly; a strong reference in a callback connected to the timer
    // itself would keep it alive for good.
    std::weak_ptr<QTimer> weakTimer = timer;
    QObject::connect(timer.get(), &QTimer::timeout, [observer, weakTimer] {
      // Restarted before the observer is told: if the observer cancels in its callback, the stop
      // comes last and holds.
      if (auto again = weakTimer.lock()) again->start();
      if (observer.onData) observer.onData({});
    });
    timer->start();
    auto inner = devices.listen(
        [observer, weakTimer](const std::vector<BleDevice>& list) {
          if (auto t = weakTimer.lock()) t->start();
          if (observer.onData) observer.onData(list);
        },
        [observer](std::exception_ptr error) {
          if (observer.onError) observer.onError(error);
        });
    return Subscription([inner, timer]() mutable {
      timer->stop();
      inner.cancel();
    });
  });
}
}  // namespace

std::optional<HalvexGateway> HalvexGatewayScanner::gatewayOf(const BleDevice& device) {
  // Compiled once, on first use, since this runs for each device of each list.
  static const std::regex prefix(kGatewayPrefixPattern);
  if (!std::regex_search(device.name, prefix)) return std::nullopt;
  // The type is decided on the full name, before it is cut. "LYRBN12" gives lyrBtNfc, "LYRW7"
  // gives halvexLink, and "LYRX1" has already been turned away by the pattern.
  const auto type = device.name.rfind("LYRBN", 0) == 0 ? BleGatewayType::lyrBtNfc : BleGatewayType::halvexLink;
  return HalvexGateway{device.id, withinBytes(device.name, kDisplayNameMaxLength), type};
}

Result<Stream<std::vector<HalvexGateway>>, HalvexGatewayScannerError> HalvexGatewayScanner::scan() {
  auto devices = deviceScanner_->scan();
  if (devices.isError()) return Result<Stream<std::vector<HalvexGateway>>, HalvexGatewayScannerError>::error(HalvexGatewayScannerError::generalError);
  // The time limit sits before the name filter, so it measures silence of the scanner: a list
  // holding only foreign devices also restarts the count, and comes out empty.
  auto gateways = withTimeLimit(*devices.successResponse(), timeLimit_).map([](const std::vector<BleDevice>& list) {
    std::vector<HalvexGateway> out;
    for (const auto& device : list)
      if (auto gateway = gatewayOf(device)) out.push_back(*gateway);
    return out;
  });
  return Result<Stream<std::vector<HalvexGateway>>, HalvexGatewayScannerError>::success(gateways);
}

BleGatewayManagerImpl::BleGatewayManagerImpl(std::shared_ptr<HalvexGatewayScanner> scanner,
                                             std::shared_ptr<BleGatewayFactoryImpl> gatewayFactory,
                                             std::shared_ptr<CommunicationStateRepository> communicationState,
                                             std::shared_ptr<BluetoothGatewayAddressProvider> addressProvider,
                                             std::shared_ptr<cloud::LogSearchEventsService> logSearch,
                                             std::shared_ptr<BleDeviceConnectorFactory> deviceConnectors)
    : scanner_(std::move(scanner)),
      gatewayFactory_(std::move(gatewayFactory)),
      deviceConnectors_(std::move(deviceConnectors)),
      communicationState_(std::move(communicationState)),
      addressProvider_(std::move(addressProvider)),
      logSearch_(std::move(logSearch)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("BleGatewayManagerImpl")) {}

Stream<std::vector<HalvexGateway>> BleGatewayManagerImpl::startDiscovery() {
  logger_->info("Starting discovery of gateways");
  // Emptied in place, because streams handed out earlier share this vector. Gateways of a former
  // discovery have to be seen again before they can be connected, even if the scan below fails.
  discovered_->clear();
  auto gateways = scanner_->scan();
  if (gateways.isError()) {
    logger_->error("Failed to start scan for gateways: {Error}", {"HalvexGatewayScannerError.generalError"});
    throw BleGatewayCommunicationException("Failed to start scan for gateways: HalvexGatewayScannerError.generalError");
  }
  // The stream captures the shared list and not the manager, so it may outlive the manager.
  auto discovered = discovered_;
  return gateways.successResponse()->map([discovered](const std::vector<HalvexGateway>& active) {
    for (const auto& gateway : active) {
      // A known id keeps its first entry, so a later change of its name is not taken over.
      auto known = std::find_if(discovered->begin(), discovered->end(), [&gateway](const HalvexGateway& g) { return g.id == gateway.id; });
      if (known == discovered->end()) discovered->push_back(gateway);
    }
    // Results follow the order of first sighting, not that of the current list, which keeps the
    // list steady for display. After [A, B], the list [C, B] makes the memory [A, B, C] and the
    // result [B, C]. A stays in memory and can still be chosen for connecting.
    std::vector<HalvexGateway> stillActive;
    for (const auto& gateway : *discovered)
      if (std::any_of(active.begin(), active.end(), [&gateway](const HalvexGateway& g) { return g.id == gateway.id; }))
        stillActive.push_back(gateway);
    return stillActive;
  });
}

void BleGatewayManagerImpl::stopDiscovery() {
  logger_->info("Stopped discovery of gateways");
  scanner_->stopScan();
}

BleGatewayManagerImpl::~BleGatewayManagerImpl() {
  // The listener captures this, so it must not outlive the manager.
  if (gatewayLost_) gatewayLost_->cancel();
}

QCoro::Task<std::shared_ptr<BleGateway>> BleGatewayManagerImpl::connectToBleGateway(std::string id) {
  logger_->info("Selected BleGateway with the id: {Id}", {id});
  auto found = std::find_if(discovered_->begin(), discovered_->end(), [&id](const HalvexGateway& g) { return g.id == id; });
  if (found == discovered_->end()) {
    const std::string message = "Gateway with id: " + id + " must be detect before connecting.";
    logger_->error("{Message}", {message});
    throw BleGatewayCommunicationException(message);
  }
  // One gateway at a time: the one held before is let go.
  if (gateway_) disconnectFromGateway();
  // Copied before waiting: a new list or a new discovery may change the vector meanwhile and leave
  // the iterator dangling.
  const HalvexGateway advertised = *found;
  auto factory = gatewayFactory_;
  std::shared_ptr<BleGateway> gateway;
  try {
    gateway = co_await factory->create(advertised);
  } catch (const BleGatewayCommunicationException& e) {
    logger_->error("{Message}", {*e.message()});
    throw;
  }
  // Held before anything is published, so that a listener asking connectedGateway() in its
  // callback already gets the new gateway.
  hold(gateway);
  connected_.add(gateway->advertised());
  connectionStates_.add(DeviceConnectionState::connected);
  co_return gateway;
}

void BleGatewayManagerImpl::hold(std::shared_ptr<BleGateway> gateway) {
  // Without this, the loss of the former gateway would be taken for a loss of the new one.
  if (gatewayLost_) gatewayLost_->cancel();
  gateway_ = std::move(gateway);
  gatewayLost_ = gateway_->lost().listen([this](bool) {
    // During an update the loss is only noted. updateFirmware() decides later whether it was the
    // restart or a real failure, so listeners see no disconnection for an expected restart.
    if (restarting_) {
      droppedWhileUpdating_ = true;
      return;
    }
    logger_->info("The gateway {Id} went away", {gateway_ ? gateway_->id() : std::string()});
    forgetGateway(DeviceConnectionState::disconnected);
  });
}

QCoro::Task<std::string> BleGatewayManager::updateFirmware(ConverterFirmwareImage, std::function<void(double)>) {
  throw BleGatewayDisconnectedException(std::string("No gateway is connected"));
  // Not reached, but it makes this function a coroutine: the exception is kept in the task and
  // appears when the task is awaited, not at the call.
  co_return std::string();
}

QCoro::Task<std::string> BleGatewayManagerImpl::updateFirmware(ConverterFirmwareImage image, std::function<void(double)> progress) {
  // Keeps the gateway alive during the update and serves as its identity: after a wait, gateway_
  // differing from it means that it was let go or replaced.
  auto gateway = gateway_;
  if (!gateway || !gateway->link()) throw BleGatewayDisconnectedException(std::string("No gateway is connected"));
  const HalvexGateway advertised = gateway->advertised();
  // Taken now because the image is moved into the transfer below.
  const std::string version = image.version;
  logger_->info("Updating the firmware of the gateway {Id} to {Version}", {advertised.id, version});
  // Its restart after the install command drops the link: that loss is expected.
  restarting_ = true;
  droppedWhileUpdating_ = false;
  try {
    co_await sendConverterFirmware(gateway->link(), std::move(image), std::move(progress));
  } catch (const BleGatewayCommunicationException& e) {
    restarting_ = false;
    // Three cases are told apart, in this order: the gateway was let go or replaced, its link
    // dropped during the transfer, or it is still connected and refused the image. In the last
    // case it stays held and the original exception goes on to the caller.
    if (gateway_ != gateway) throw BleGatewayDisconnectedException(std::string(e.what()));
    if (droppedWhileUpdating_) {
      logger_->info("The gateway {Id} went away during its firmware update", {advertised.id});
      forgetGateway(DeviceConnectionState::disconnected);
      throw BleGatewayDisconnectedException(std::string(e.what()));
    }
    logger_->error("The gateway {Id} did not take the firmware: {Failure}", {advertised.id, std::string(e.what())});
    throw;
  }
  // The transfer succeeded, but someone let the gateway go meanwhile; reconnecting would undo that
  // choice.
  if (gateway_ != gateway) {
    restarting_ = false;
    throw BleGatewayDisconnectedException(std::string("The gateway was let go during its firmware update"));
  }
  // Closes the old link before a new one is opened. restarting_ is still set, so a loss event from
  // this is not reported as a disconnection.
  gateway->disconnect();
  std::shared_ptr<BleGateway> restarted;
  for (int attempt = 0; attempt < kReconnectAttempts && !restarted; ++attempt) {
    // The first attempt has no pause and the other four wait 1000 ms each, so the pauses add up to
    // at most 4 s, besides the time the attempts take.
    co_await delay(attempt == 0 ? std::chrono::milliseconds(0) : kReconnectPause);
    if (gateway_ != gateway) break;  // let go meanwhile
    try {
      restarted = co_await gatewayFactory_->create(advertised);
    } catch (const BleGatewayCommunicationException& e) {
      // A failed attempt is expected while the gateway is still starting, so it is logged as
      // information and the loop goes on.
      logger_->info("The gateway {Id} is not back yet: {Failure}", {advertised.id, std::string(e.what())});
    }
  }
  // Cleared before the new gateway is held, so that from then on a loss is reported again.
  restarting_ = false;
  if (!restarted) {
    // Only if the old gateway is still the held one; if it was let go, that change has already
    // been published.
    if (gateway_ == gateway) forgetGateway(DeviceConnectionState::disconnected);
    throw BleGatewayDisconnectedException(std::string("The gateway did not come back after its firmware update"));
  }
  // Nothing is published here: the restart was kept from listeners, so for them this gateway never
  // left.
  hold(restarted);
  // This flag was read afresh on reconnection, so it shows whether the new firmware took effect.
  // The gateway stays connected even though the call fails.
  if (restarted->requiresFirmwareUpdate()) {
    logger_->error("The gateway {Id} still asks for a firmware update after installing {Version}", {advertised.id, version});
    throw BleGatewayCommunicationException("The gateway still asks for a firmware update after installing " + version);
  }
  // A gateway that does not report its revision is taken to run the version of the image sent.
  const std::string installed = restarted->firmwareVersion().value_or(version);
  logger_->info("The gateway {Id} runs the firmware {Version}", {advertised.id, installed});
  co_return installed;
}

void BleGatewayManagerImpl::forgetGateway(DeviceConnectionState why) {
  if (gatewayLost_) gatewayLost_->cancel();
  gatewayLost_.reset();
  // With no gateway held nothing is published, so a second call for the same loss gives no second
  // event.
  if (!gateway_) return;
  // Cleared before publishing, so listeners asking connectedGateway() in their callback get none.
  gateway_.reset();
  connected_.add(std::nullopt);
  connectionStates_.add(why);
}

void BleGatewayManagerImpl::disconnectFromGateway() {
  // Calling this with nothing connected changes no state and publishes nothing.
  if (!gateway_) {
    logger_->debug("No gateway is connected");
    return;
  }
  logger_->info("Disconnecting from the gateway {Id}", {gateway_->id()});
  gateway_->disconnect();
  forgetGateway(DeviceConnectionState::released);
}

// Asks the factory at each call and keeps no connector; the result is null without a gateway,
// without a factory, or when the factory offers none.
std::shared_ptr<DeviceConnector> BleGatewayManagerImpl::deviceLink() const {
  if (!gateway_ || !deviceConnectors_) return nullptr;
  return deviceConnectors_->create(*gateway_);
}

void addBluetoothGatewayAddressProvider(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<BluetoothGatewayAddressProvider>(
      [](ioc::ServiceProvider&) { return BluetoothGatewayAddressProviderFactory::create(); });
}

void addBleGatewayManager(ioc::ServiceCollection& services) {
  // The scanner chain is built here for this manager alone, while the other parts come from the
  // provider and have to be registered for this to resolve. The device scanner must be made with
  // make_shared, since its scan() relies on weak_from_this().
  services.addSingletonFactoryWithDependencies<BleGatewayManager>([](ioc::ServiceProvider& provider) -> std::shared_ptr<BleGatewayManager> {
    auto wrapper = std::make_shared<BlePluginWrapper>();
    auto deviceScanner = std::make_shared<BleDeviceScannerImpl>(wrapper);
    return std::make_shared<BleGatewayManagerImpl>(
        std::make_shared<HalvexGatewayScanner>(deviceScanner),
        std::make_shared<BleGatewayFactoryImpl>(provider.get<BleReaderWriterFactory>()), provider.get<CommunicationStateRepository>(),
        provider.get<BluetoothGatewayAddressProvider>(), provider.get<cloud::LogSearchEventsService>(),
        provider.get<BleDeviceConnectorFactory>());
  });
}

}  // namespace halvex::ble
