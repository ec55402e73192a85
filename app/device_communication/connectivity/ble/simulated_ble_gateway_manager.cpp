#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"

namespace halvex::ble {

SimulatedBleGatewayManager::SimulatedBleGatewayManager(std::shared_ptr<ble_plugin::SimulatedBleCentral> central,
                                                       std::shared_ptr<BleGatewayManager> discovery)
    : central_(std::move(central)), discovery_(std::move(discovery)) {
  if (!discovery_) {
    auto scanner = std::make_shared<BleDeviceScannerImpl>(
        std::make_shared<BlePluginWrapper>(std::make_shared<ble_plugin::BleScanner>(central_)));
    discovery_ = std::make_shared<BleGatewayManagerImpl>(std::make_shared<HalvexGatewayScanner>(scanner), nullptr,
                                                         std::make_shared<BluetoothGatewayAddressProvider>());
  }
}

HalvexGateway SimulatedBleGatewayManager::connectToBleGateway(const std::string& id) {
  ++attempts_;
  HalvexGateway gateway = discovery_->connectToBleGateway(id);
  if (refused_.count(id)) throw BleGatewayCommunicationException("Gateway with id: " + id + " refused the connection.");
  gateway.requiresFirmwareUpdate = outdated_.count(id) > 0;
  current_ = gateway;
  connected_.add(current_);
  states_.add(DeviceConnectionState::connected);
  return gateway;
}

void SimulatedBleGatewayManager::disconnectFromGateway() {
  ++disconnects_;
  loseGateway();
}

void SimulatedBleGatewayManager::loseGateway() {
  if (!current_) return;
  current_.reset();
  connected_.add(std::nullopt);
  states_.add(DeviceConnectionState::disconnected);
}

void SimulatedBleGatewayManager::advertiseGateway(const std::string& id, const std::string& name) {
  central_->advertise({id, name, {ble_plugin::BlePluginUuid::parse(kGatewayServiceUuids[0])}, -60});
}

}  // namespace halvex::ble
