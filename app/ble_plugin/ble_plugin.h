#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/async/clock.h"
#include "shared/async/stream.h"

class QTimer;

// The application side of BLE scanning: scans through the platform's BLE central service for
// devices advertising given service UUIDs. The desktop has no central service: its shared instance
// reports every scan as unsupported; a simulated central stands in for tests and demo mode.
namespace halvex::ble_plugin {

// A service UUID of 2, 4 or 16 bytes.
class BlePluginUuid {
public:
  explicit BlePluginUuid(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Hexadecimal pairs left to right, "-" ignored; 2, 4 or 16 bytes, else UuidParseFailure.
  static BlePluginUuid parse(const std::string& text);
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  bool operator==(const BlePluginUuid&) const = default;

private:
  std::vector<uint8_t> bytes_;
};

class UuidParseFailure : public std::invalid_argument {
public:
  explicit UuidParseFailure(std::string text) : std::invalid_argument("UuidParseFailure('" + text + "')"), text_(std::move(text)) {}
  const std::string& text() const { return text_; }

private:
  std::string text_;
};

// A device the central saw advertising.
struct DiscoveredBleDevice {
  std::string id;
  std::string name;
  std::vector<BlePluginUuid> serviceUuids;
  int rssi = 0;
  bool operator==(const DiscoveredBleDevice&) const = default;
};

// A connection that cannot be opened, or a read or write the peripheral does not answer.
class BleConnectionFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An open connection to one peripheral: reads and writes of its characteristics.
class BlePeripheralConnection {
public:
  virtual ~BlePeripheralConnection() = default;
  // BleConnectionFailure when the peripheral has no such characteristic or is gone. The answer
  // comes through the event loop, as the radio's does.
  virtual QCoro::Task<std::vector<uint8_t>> read(BlePluginUuid characteristic) = 0;
  virtual void write(const BlePluginUuid& characteristic, std::vector<uint8_t> value) = 0;
  // One event when the peripheral drops the connection (switched off, out of range).
  virtual Stream<bool> lost() const = 0;
  virtual void disconnect() = 0;
};

// The platform's BLE central service.
class BleCentral {
public:
  virtual ~BleCentral() = default;
  // Devices advertising any of the UUIDs, one event per sighting, error events on failure;
  // cancelling the subscription ends the scan.
  virtual Stream<DiscoveredBleDevice> scanForDevices(std::vector<BlePluginUuid> withServices) = 0;
  // Whether a central service is there at all (the desktop has none; a simulated one is).
  virtual bool supported() const { return true; }
  // BleConnectionFailure when the device cannot be reached.
  virtual QCoro::Task<std::shared_ptr<BlePeripheralConnection>> connect(std::string deviceId) = 0;

  static std::shared_ptr<BleCentral> shared();
  static void setShared(std::shared_ptr<BleCentral> central);
};

// A central that advertises what a test or demo mode gives it and fails when told to.
class SimulatedBleCentral final : public BleCentral {
public:
  SimulatedBleCentral();
  ~SimulatedBleCentral() override;
  Stream<DiscoveredBleDevice> scanForDevices(std::vector<BlePluginUuid> withServices) override;
  // Seen by running scans and by every scan started later (when it advertises a scanned UUID).
  void advertise(DiscoveredBleDevice device);
  // Every advertising device is seen again by the running scans, as a converter's next
  // advertisement is; `advertiseEvery` does so on a timer, as real converters keep advertising.
  void readvertise();
  void advertiseEvery(std::chrono::milliseconds interval);
  // The device is switched off or out of range: no more sightings, no connections.
  void stopAdvertising(const std::string& deviceId);
  // The running scans fail with this error.
  void failScans(const std::string& error);
  int scansStarted() const { return scansStarted_; }
  int runningScans() const { return static_cast<int>(scans_.size()); }

  // Connections to any advertised device; a characteristic answers what was set for it.
  QCoro::Task<std::shared_ptr<BlePeripheralConnection>> connect(std::string deviceId) override;
  void setCharacteristic(const std::string& deviceId, const BlePluginUuid& characteristic, std::vector<uint8_t> value);
  // Writes of the characteristic go to `handler` instead of being stored, as a peripheral's own
  // logic takes them; it refuses one by throwing BleConnectionFailure.
  using WriteHandler = std::function<void(const std::vector<uint8_t>&)>;
  void onWrite(const std::string& deviceId, const BlePluginUuid& characteristic, WriteHandler handler);
  void refuseConnections(const std::string& deviceId);
  // The device's open connections drop.
  void dropConnections(const std::string& deviceId);
  int connectionsOpened() const { return connectionsOpened_; }
  int openConnections() const;

  struct Peripheral;
  class Connection;

private:
  struct Scan {
    int id;
    std::vector<BlePluginUuid> uuids;
    StreamObserver<DiscoveredBleDevice> observer;
  };
  bool matches(const Scan& scan, const DiscoveredBleDevice& device) const;
  std::shared_ptr<BlePeripheralConnection> connectNow(const std::string& deviceId);
  std::vector<DiscoveredBleDevice> advertised_;
  std::vector<Scan> scans_;
  std::unique_ptr<QTimer> advertising_;
  int scansStarted_ = 0;
  int nextId_ = 0;
  // The device's peripheral, made on first mention.
  std::shared_ptr<Peripheral> peripheralOf(const std::string& deviceId);
  std::map<std::string, std::shared_ptr<Peripheral>> peripherals_;
  int connectionsOpened_ = 0;
};

// The in-memory BLE log: "HH:mm:ss.SSS - text" lines.
class BleLogger {
public:
  void addToLog(const std::string& text);
  const std::vector<std::string>& lines() const { return lines_; }

private:
  std::vector<std::string> lines_;
};

struct BlePluginScannerState {
  std::vector<DiscoveredBleDevice> discoveredDevices;
  bool scanIsInProgress = false;
};

// A scan failure added to the scanner-state stream.
class BleScanFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Drives the central: one scan at a time; its states on a stream that replays the latest. A device
// stays discovered while it keeps advertising: one unseen for `kUnseenLimit` (the ambient clock)
// leaves the list at the next sighting of any device.
class BleScanner {
public:
  static constexpr std::chrono::milliseconds kUnseenLimit{10000};
  explicit BleScanner(std::shared_ptr<BleCentral> central = BleCentral::shared(), std::shared_ptr<BleLogger> log = nullptr);
  void startScan(std::vector<BlePluginUuid> withServices);
  void stopScan();
  Stream<BlePluginScannerState> state() const { return states_.stream(); }
  const std::shared_ptr<BleLogger>& log() const { return log_; }

private:
  void publish();
  void sighted(const DiscoveredBleDevice& device);
  std::shared_ptr<BleCentral> central_;
  std::shared_ptr<BleLogger> log_;
  BehaviorSubject<BlePluginScannerState> states_;  // a late listener gets the current devices
  struct Sighting {
    DiscoveredBleDevice device;
    Clock::TimePoint lastSeen;
  };
  std::vector<Sighting> devices_;
  std::optional<Subscription> subscription_;
};

}  // namespace halvex::ble_plugin
