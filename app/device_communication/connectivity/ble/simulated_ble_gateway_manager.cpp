#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"


namespace halvex::ble {

SimulatedBleGatewayManager::SimulatedBleGatewayManager(std::shared_ptr<ble_plugin::SimulatedBleCentral> central,
                                                       std::shared_ptr<BleGatewayManager> discovery)
    : central_(std::move(central)), discovery_(std::move(discovery)) {
  if (!discovery_) {
    auto scanner = std::make_shared<BleDeviceScannerImpl>(
        std::make_shared<BlePluginWrapper>(std::make_shared<ble_plugin::BleScanner>(central_)));
    discovery_ = std::make_shared<BleGatewayManagerImpl>(std::make_shared<HalvexGatewayScanner>(scanner),
                                                         std::make_shared<BleGatewayFactoryImpl>(makeBleReaderWriterFactory(central_)),
                                                         nullptr, std::make_shared<BluetoothGatewayAddressProvider>(), nullptr);
  }
}

std::shared_ptr<BleGateway> SimulatedBleGatewayManager::connectToBleGateway(const std::string& id) {
  ++attempts_;
  auto reached = discovery_->connectToBleGateway(id);
  if (refused_.count(id)) {
    discovery_->disconnectFromGateway();
    throw BleGatewayCommunicationException("Gateway with id: " + id + " refused the connection.");
  }
  ConnectedBleGateway::Status status{reached->requiresFirmwareUpdate(), reached->batteryPercent(), reached->holdsDevice()};
  if (auto outdated = outdated_.find(id); outdated != outdated_.end()) status = {true, outdated->second, status.holdsDevice};
  current_ = std::make_shared<ConnectedBleGateway>(reached->advertised(), status);
  connected_.add(current_->advertised());
  states_.add(DeviceConnectionState::connected);
  return current_;
}

std::shared_ptr<DeviceConnector> SimulatedBleGatewayManager::deviceLink() const {
  if (!current_) return nullptr;
  auto link = links_.find(current_->id());
  return link == links_.end() ? nullptr : link->second();
}

void SimulatedBleGatewayManager::disconnectFromGateway() {
  ++disconnects_;
  loseGateway();
}

void SimulatedBleGatewayManager::loseGateway() {
  if (!current_) return;
  current_.reset();
  discovery_->disconnectFromGateway();
  connected_.add(std::nullopt);
  states_.add(DeviceConnectionState::disconnected);
}

void SimulatedBleGatewayManager::advertiseGateway(const std::string& id, const std::string& name) {
  central_->advertise({id, name, {ble_plugin::BlePluginUuid::parse(kGatewayServiceUuids[0])}, -60});
}

void advertiseDemoConverters(ble_plugin::SimulatedBleCentral& central) {
  const auto service = ble_plugin::BlePluginUuid::parse(kGatewayServiceUuids[0]);
  const auto firmware = ble_plugin::BlePluginUuid::parse(kFirmwareStateCharacteristic);
  const auto battery = ble_plugin::BlePluginUuid::parse(kBatteryLevelCharacteristic);
  central.advertise({"DE:40:00:00:00:01", "LYRBN-Demo converter", {service}, -60});
  central.setCharacteristic("DE:40:00:00:00:01", firmware, {0});
  central.setCharacteristic("DE:40:00:00:00:01", battery, {90});
  central.setCharacteristic("DE:40:00:00:00:01", ble_plugin::BlePluginUuid::parse(kDeviceInFieldCharacteristic), {1});
  central.advertise({"DE:40:00:00:00:02", "LYRW-Demo outdated firmware", {service}, -60});
  central.setCharacteristic("DE:40:00:00:00:02", firmware, {1});
  central.setCharacteristic("DE:40:00:00:00:02", battery, {80});
  central.advertise({"DE:40:00:00:00:03", "LYRW-Demo low battery", {service}, -60});
  central.setCharacteristic("DE:40:00:00:00:03", firmware, {1});
}

}  // namespace halvex::ble
