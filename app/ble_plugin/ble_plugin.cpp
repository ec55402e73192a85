/*
 * Provides a shared access point for BLE, a simulated central that keeps its devices in memory,
 * and a scanner that turns sightings into a list. The shared central reports BLE as unsupported
 * until setShared() installs another. In the simulated one, advertised devices feed the running
 * scans, and a device must be advertised before a connection to it succeeds. Its characteristics,
 * write handlers and connections hang on one peripheral record per device id. BleScanner listens
 * to a central and publishes a fresh state after each sighting, start and stop.
 */
#include "ble_plugin/ble_plugin.h"
#include "shared/extensions/string_extensions.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

#include <QTimer>

#include "shared/async/tasks.h"

namespace halvex::ble_plugin {
namespace {

// Scans fail at once: the desktop has no BLE central service.
class UnsupportedBleCentral final : public BleCentral {
public:
  Stream<DiscoveredBleDevice> scanForDevices(std::vector<BlePluginUuid>) override {
    return Stream<DiscoveredBleDevice>([](StreamObserver<DiscoveredBleDevice> observer) {
      if (observer.onError) observer.onError(std::make_exception_ptr(BleScanFailure("BLE is not supported on this platform")));
      return Subscription();
    });
  }
  bool supported() const override { return false; }
  QCoro::Task<std::shared_ptr<BlePeripheralConnection>> connect(std::string) override {
    throw BleConnectionFailure("BLE is not supported on this platform");
    // Never reached, but it makes this function a coroutine, so the exception is stored in the
    // task and appears when the caller awaits it.
    co_return std::shared_ptr<BlePeripheralConnection>();
  }
};

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<BleCentral>& sharedCentral() {
  // Created at the first call, so code that runs during static initialisation can use it too.
  static std::shared_ptr<BleCentral> central = std::make_shared<UnsupportedBleCentral>();
  return central;
}

}  // namespace

// Dashes are dropped wherever they stand. What remains must be 4, 8 or 32 hex digits, giving 2, 4
// or 16 bytes: "180D" becomes 0x18, 0x0D. An empty text passes the first length test and is
// refused by the last one.
BlePluginUuid BlePluginUuid::parse(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != '-') digits += c;
  if (digits.size() % 2 != 0 || digits.size() > 32) throw UuidParseFailure(text);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = hexDigitValue(digits[i]), low = hexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) throw UuidParseFailure(text);
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  if (bytes.size() != 2 && bytes.size() != 4 && bytes.size() != 16) throw UuidParseFailure(text);
  return BlePluginUuid(std::move(bytes));
}

std::shared_ptr<BleCentral> BleCentral::shared() {
  std::lock_guard lock(sharedMutex());
  // The caller gets its own shared pointer, so a central in use lives on after setShared() has
  // replaced it.
  return sharedCentral();
}

void BleCentral::setShared(std::shared_ptr<BleCentral> central) {
  std::lock_guard lock(sharedMutex());
  // A null pointer brings back the unsupported central.
  sharedCentral() = central ? std::move(central) : std::make_shared<UnsupportedBleCentral>();
}

// One common service is enough. A scan without services, or a device that lists none, matches
// nothing.
bool SimulatedBleCentral::matches(const Scan& scan, const DiscoveredBleDevice& device) const {
  return std::any_of(device.serviceUuids.begin(), device.serviceUuids.end(), [&scan](const BlePluginUuid& uuid) {
    return std::find(scan.uuids.begin(), scan.uuids.end(), uuid) != scan.uuids.end();
  });
}

SimulatedBleCentral::SimulatedBleCentral() = default;
SimulatedBleCentral::~SimulatedBleCentral() = default;

Stream<DiscoveredBleDevice> SimulatedBleCentral::scanForDevices(std::vector<BlePluginUuid> withServices) {
  // Each listener registers a scan of its own. The callbacks hold a bare pointer to this central,
  // which must therefore outlive the streams and subscriptions.
  return Stream<DiscoveredBleDevice>([this, withServices](StreamObserver<DiscoveredBleDevice> observer) {
    const int id = nextId_++;
    ++scansStarted_;
    scans_.push_back({id, withServices, observer});
    // Devices advertised earlier are reported at once, so a scan need not wait for the next
    // advertisement.
    for (const auto& device : advertised_)
      if (matches(scans_.back(), device) && observer.onData) observer.onData(device);
    return Subscription([this, id] {
      // Removed by id, because positions shift when other scans end first.
      scans_.erase(std::remove_if(scans_.begin(), scans_.end(), [id](const Scan& s) { return s.id == id; }), scans_.end());
    });
  });
}

void SimulatedBleCentral::advertise(DiscoveredBleDevice device) {
  auto known = std::find_if(advertised_.begin(), advertised_.end(), [&device](const DiscoveredBleDevice& d) { return d.id == device.id; });
  if (known == advertised_.end()) advertised_.push_back(device);
  else *known = device;
  // Observers may start or cancel scans from their callback, which would invalidate iterators into
  // scans_; the loop therefore runs over a copy.
  const auto scans = scans_;
  for (const auto& scan : scans)
    if (matches(scan, device) && scan.observer.onData) scan.observer.onData(device);
}

void SimulatedBleCentral::readvertise() {
  const auto devices = advertised_;
  for (const auto& device : devices) {
    // Copied again for each device, so a scan cancelled while handling one device gets none of the
    // following ones.
    const auto scans = scans_;
    for (const auto& scan : scans)
      if (matches(scan, device) && scan.observer.onData) scan.observer.onData(device);
  }
}

void SimulatedBleCentral::advertiseEvery(std::chrono::milliseconds interval) {
  // The timer is created and connected once, and further calls just restart it with the new
  // interval. A second connection would advertise twice per period.
  if (!advertising_) {
    advertising_ = std::make_unique<QTimer>();
    QObject::connect(advertising_.get(), &QTimer::timeout, [this] { readvertise(); });
  }
  advertising_->start(interval);
}

void SimulatedBleCentral::stopAdvertising(const std::string& deviceId) {
  // The device can no longer be found or newly connected to, but its open connections stay;
  // dropConnections() ends those.
  advertised_.erase(std::remove_if(advertised_.begin(), advertised_.end(), [&deviceId](const DiscoveredBleDevice& d) { return d.id == deviceId; }),
                    advertised_.end());
}

void SimulatedBleCentral::failScans(const std::string& error) {
  // The scans stay registered after the error until their subscriptions are cancelled.
  const auto scans = scans_;
  for (const auto& scan : scans)
    if (scan.observer.onError) scan.observer.onError(std::make_exception_ptr(BleScanFailure(error)));
}

// What one simulated device holds, keyed by the bytes of the characteristic's UUID. The
// connections are weak references, so this record does not keep alive a connection its user has
// released.
struct SimulatedBleCentral::Peripheral {
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> characteristics;
  std::map<std::vector<uint8_t>, SimulatedBleCentral::WriteHandler> writeHandlers;
  bool refused = false;
  std::vector<std::weak_ptr<Connection>> connections;
};

class SimulatedBleCentral::Connection final : public BlePeripheralConnection,
                                              public std::enable_shared_from_this<SimulatedBleCentral::Connection> {
public:
  explicit Connection(std::shared_ptr<SimulatedBleCentral::Peripheral> peripheral) : peripheral_(std::move(peripheral)) {}
  QCoro::Task<std::vector<uint8_t>> read(BlePluginUuid characteristic) override {
    // Keeps the connection alive while the read is suspended, even if the caller lets go of it.
    auto self = shared_from_this();
    co_await delay(std::chrono::milliseconds(0));
    // Checked after the wait, so a connection closed in the meantime fails the read.
    if (!open_) throw BleConnectionFailure("The connection is closed");
    auto value = peripheral_->characteristics.find(characteristic.bytes());
    if (value == peripheral_->characteristics.end()) throw BleConnectionFailure("No such characteristic");
    std::vector<uint8_t> answer = value->second;
    co_return answer;
  }
  void write(const BlePluginUuid& characteristic, std::vector<uint8_t> value) override {
    if (!open_) throw BleConnectionFailure("The connection is closed");
    // A write handler takes precedence and the value is then not stored. Without one, the
    // characteristic must already exist, since a write does not create it.
    if (auto handler = peripheral_->writeHandlers.find(characteristic.bytes()); handler != peripheral_->writeHandlers.end()) {
      const auto take = handler->second;  // the handler may change the peripheral's handlers
      take(value);
      return;
    }
    auto known = peripheral_->characteristics.find(characteristic.bytes());
    if (known == peripheral_->characteristics.end()) throw BleConnectionFailure("No such characteristic");
    known->second = std::move(value);
  }
  Stream<bool> lost() const override { return lost_.stream(); }
  void disconnect() override { open_ = false; }
  bool isOpen() const { return open_; }
  // Unlike disconnect(), which closes silently, this reports the loss. The connection is marked
  // closed first, so listeners find it closed and a repeated call reports nothing.
  void drop() {
    if (!open_) return;
    open_ = false;
    lost_.add(true);
  }

private:
  std::shared_ptr<SimulatedBleCentral::Peripheral> peripheral_;
  bool open_ = true;
  BroadcastSubject<bool> lost_;
};

QCoro::Task<std::shared_ptr<BlePeripheralConnection>> SimulatedBleCentral::connect(std::string deviceId) {
  co_await delay(std::chrono::milliseconds(0));
  // The device's state is examined after the wait: one that stops advertising in between counts as
  // out of range. The central must outlive the task.
  co_return connectNow(deviceId);
}

std::shared_ptr<BlePeripheralConnection> SimulatedBleCentral::connectNow(const std::string& deviceId) {
  const bool advertised = std::any_of(advertised_.begin(), advertised_.end(), [&deviceId](const DiscoveredBleDevice& d) { return d.id == deviceId; });
  const auto peripheral = peripheralOf(deviceId);
  if (!advertised) throw BleConnectionFailure("Device " + deviceId + " is not in range");
  if (peripheral->refused) throw BleConnectionFailure("Device " + deviceId + " refused the connection");
  auto connection = std::make_shared<Connection>(peripheral);
  peripheral->connections.push_back(connection);
  // Counts successful connections and is not lowered when one closes; openConnections() gives the
  // current number.
  ++connectionsOpened_;
  return connection;
}

// Creates the record on first use, so a device can be set up before it is advertised. Connections
// share the record and see later changes to its characteristics and handlers.
std::shared_ptr<SimulatedBleCentral::Peripheral> SimulatedBleCentral::peripheralOf(const std::string& deviceId) {
  auto& peripheral = peripherals_[deviceId];
  if (!peripheral) peripheral = std::make_shared<Peripheral>();
  return peripheral;
}

void SimulatedBleCentral::setCharacteristic(const std::string& deviceId, const BlePluginUuid& characteristic, std::vector<uint8_t> value) {
  peripheralOf(deviceId)->characteristics[characteristic.bytes()] = std::move(value);
}

void SimulatedBleCentral::onWrite(const std::string& deviceId, const BlePluginUuid& characteristic, WriteHandler handler) {
  peripheralOf(deviceId)->writeHandlers[characteristic.bytes()] = std::move(handler);
}

void SimulatedBleCentral::refuseConnections(const std::string& deviceId) { peripheralOf(deviceId)->refused = true; }

void SimulatedBleCentral::dropConnections(const std::string& deviceId) {
  // Looked up with find() so that an unknown id does not create a record.
  auto found = peripherals_.find(deviceId);
  if (found == peripherals_.end()) return;
  // A listener told of the loss may connect again at once, which appends to the original list; the
  // copy keeps this loop valid.
  const auto connections = found->second->connections;
  for (const auto& weak : connections)
    if (auto connection = weak.lock()) connection->drop();
}

int SimulatedBleCentral::openConnections() const {
  int open = 0;
  for (const auto& [id, peripheral] : peripherals_)
    for (const auto& weak : peripheral->connections)
      if (auto connection = weak.lock(); connection && connection->isOpen()) ++open;
  return open;
}

void BleLogger::addToLog(const std::string& text) {
  const auto now = std::chrono::system_clock::now();
  const auto time = std::chrono::system_clock::to_time_t(now);
  // The remainder is the part below a second: 12345 ms gives 345. A finished line looks like
  // "09:05:03.007 - text".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&time, &local);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
  lines_.push_back(std::string(buffer) + " - " + text);
}

BleScanner::BleScanner(std::shared_ptr<BleCentral> central, std::shared_ptr<BleLogger> log)
    : central_(std::move(central)), log_(log ? std::move(log) : std::make_shared<BleLogger>()) {}

void BleScanner::publish() {
  // Scanning is derived from the presence of a subscription, so subscription_ must be up to date
  // before this is called.
  BlePluginScannerState state{{}, subscription_.has_value()};
  for (const auto& seen : devices_) state.discoveredDevices.push_back(seen.device);
  states_.add(std::move(state));
}

void BleScanner::sighted(const DiscoveredBleDevice& device) {
  const auto now = clockNow();
  // A known device is replaced in place, which keeps its position in the list and takes over its
  // newest data.
  auto known = std::find_if(devices_.begin(), devices_.end(), [&device](const Sighting& s) { return s.device.id == device.id; });
  if (known == devices_.end()) devices_.push_back({device, now});
  else *known = {device, now};
  // Old devices are removed only when some device is sighted, so the list stays as it is while
  // nothing arrives. An age of exactly kUnseenLimit is still kept.
  devices_.erase(std::remove_if(devices_.begin(), devices_.end(), [now](const Sighting& s) { return now - s.lastSeen > kUnseenLimit; }),
                 devices_.end());
  publish();
}

void BleScanner::startScan(std::vector<BlePluginUuid> withServices) {
  log_->addToLog("Start ble discovery");
  devices_.clear();
  // The old scan ends before the new one starts; otherwise both would feed the same list.
  if (subscription_) subscription_->cancel();
  subscription_.reset();
  subscription_ = central_->scanForDevices(std::move(withServices))
                      .listen(
                          [this](const DiscoveredBleDevice& device) { sighted(device); },
                          [this](std::exception_ptr error) {
                            // The exception has to be rethrown to read its message; one not
                            // derived from std::exception is logged as "unknown". The error also
                            // goes on to the listeners of the states.
                            std::string text = "unknown";
                            try {
                              std::rethrow_exception(error);
                            } catch (const std::exception& e) {
                              text = e.what();
                            } catch (...) {
                            }
                            log_->addToLog("Device scan fails with error: " + text);
                            states_.addError(error);
                          });
  // Devices reported while listen() is still running are published before subscription_ is set.
  // This publication follows with the scanning flag on, and it also covers a start without any
  // sighting.
  publish();
}

void BleScanner::stopScan() {
  log_->addToLog("Stop ble discovery");
  if (subscription_) subscription_->cancel();
  // The devices found so far are kept, so the last state still lists them; the next startScan()
  // clears them.
  subscription_.reset();
  publish();
}

}  // namespace halvex::ble_plugin
