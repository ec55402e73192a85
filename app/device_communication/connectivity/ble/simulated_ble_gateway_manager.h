#pragma once
#include <memory>
#include <set>
#include <string>

#include "ble_plugin/ble_plugin.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"

// Demo mode's and the tests' converter link: discovery runs through the real scanner chain over a
// simulated central; connecting marks a discovered gateway as the connected one, as a real link
// would, and the simulation can refuse connections, lose the gateway or ask for a firmware update.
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
  HalvexGateway connectToBleGateway(const std::string& id) override;
  void disconnectFromGateway() override;
  Stream<std::optional<HalvexGateway>> bleGatewayStream() const override { return connected_.stream(); }
  Stream<DeviceConnectionState> deviceConnectionStates() const override { return states_.stream(); }

  const std::shared_ptr<ble_plugin::SimulatedBleCentral>& central() const { return central_; }
  // A gateway advertising under the gateway service, as the maker's converters do.
  void advertiseGateway(const std::string& id, const std::string& name);
  void refuseConnections(const std::string& id) { refused_.insert(id); }
  void requireFirmwareUpdate(const std::string& id) { outdated_.insert(id); }
  // The connected gateway goes away (switched off, out of range).
  void loseGateway();
  int connectionAttempts() const { return attempts_; }
  int disconnects() const { return disconnects_; }
  std::optional<HalvexGateway> connected() const { return current_; }

private:
  std::shared_ptr<ble_plugin::SimulatedBleCentral> central_;
  std::shared_ptr<BleGatewayManager> discovery_;
  std::set<std::string> refused_, outdated_;
  std::optional<HalvexGateway> current_;
  BehaviorSubject<std::optional<HalvexGateway>> connected_{std::nullopt};
  BroadcastSubject<DeviceConnectionState> states_;
  int attempts_ = 0;
  int disconnects_ = 0;
};

}  // namespace halvex::ble
