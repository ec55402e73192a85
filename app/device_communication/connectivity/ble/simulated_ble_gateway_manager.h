#pragma once
#include <memory>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "ble_plugin/ble_plugin.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"

// The screens' tests' converter link: discovery and connection run through the real chain over a
// simulated central; on top, a test can refuse connections, lose the gateway, ask for a firmware
// update or hold the gateway against any device link.
namespace halvex::ble {

class SimulatedBleGatewayManager final : public BleGatewayManager {
public:
  // Over the given manager's discovery (none: the real chain over `central`).
  explicit SimulatedBleGatewayManager(std::shared_ptr<ble_plugin::SimulatedBleCentral> central =
                                          std::make_shared<ble_plugin::SimulatedBleCentral>(),
                                      std::shared_ptr<BleGatewayManager> discovery = nullptr);

  Stream<std::vector<HalvexGateway>> startDiscovery() override { return discovery_->startDiscovery(); }
  void stopDiscovery() override { discovery_->stopDiscovery(); }
  // Fails like the real link for an unknown id, and for a gateway told to refuse.
  QCoro::Task<std::shared_ptr<BleGateway>> connectToBleGateway(std::string id) override;
  void disconnectFromGateway() override;
  Stream<std::optional<HalvexGateway>> bleGatewayStream() const override { return connected_.stream(); }
  Stream<DeviceConnectionState> deviceConnectionStates() const override { return states_.stream(); }
  std::shared_ptr<DeviceConnector> deviceLink() const override;
  std::shared_ptr<BleGateway> connectedGateway() const override { return current_; }
  // Through the real chain: a gateway advertised with `advertiseGateway` has no update service
  // and refuses; a converter of `addSimulatedConverter` takes the image.
  QCoro::Task<std::string> updateFirmware(ConverterFirmwareImage image, std::function<void(double)> progress) override;

  const std::shared_ptr<ble_plugin::SimulatedBleCentral>& central() const { return central_; }
  // A gateway advertising under the gateway service, as the maker's converters do.
  void advertiseGateway(const std::string& id, const std::string& name);
  void refuseConnections(const std::string& id) { refused_.insert(id); }
  // The gateway's firmware is too old; a known battery charge is reported with it.
  void requireFirmwareUpdate(const std::string& id, std::optional<int> batteryPercent = std::nullopt) {
    outdated_[id] = batteryPercent;
  }
  // The gateway is held against a device: once connected, its device link is what `link` gives.
  void holdToDevice(const std::string& id, std::function<std::shared_ptr<DeviceConnector>()> link) { links_[id] = std::move(link); }
  // The connected gateway goes away (switched off, out of range).
  void loseGateway();
  int connectionAttempts() const { return attempts_; }
  int disconnects() const { return disconnects_; }
  std::optional<HalvexGateway> connected() const {
    return current_ ? std::optional<HalvexGateway>(current_->advertised()) : std::nullopt;
  }

private:
  void forget(DeviceConnectionState why);
  std::shared_ptr<ble_plugin::SimulatedBleCentral> central_;
  std::shared_ptr<BleGatewayManager> discovery_;
  std::set<std::string> refused_;
  std::map<std::string, std::optional<int>> outdated_;
  std::map<std::string, std::function<std::shared_ptr<DeviceConnector>()>> links_;
  std::shared_ptr<BleGateway> current_;
  BehaviorSubject<std::optional<HalvexGateway>> connected_{std::nullopt};
  BroadcastSubject<DeviceConnectionState> states_;
  int attempts_ = 0;
  int disconnects_ = 0;
};

// The demo set-up's converters advertised by `central`: one with the device of the demo NFC
// reader's tag in its field, one whose firmware needs an update with its battery well charged, and
// one needing an update whose battery level is unknown.
void advertiseDemoConverters(ble_plugin::SimulatedBleCentral& central);

}  // namespace halvex::ble
