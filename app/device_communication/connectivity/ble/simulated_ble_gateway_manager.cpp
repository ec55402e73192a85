#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"

#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"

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
  if (auto outdated = outdated_.find(id); outdated != outdated_.end()) {
    gateway.requiresFirmwareUpdate = true;
    gateway.batteryPercent = outdated->second;
  }
  current_ = gateway;
  connected_.add(current_);
  states_.add(DeviceConnectionState::connected);
  return gateway;
}

std::shared_ptr<DeviceConnector> SimulatedBleGatewayManager::deviceLink() const {
  if (!current_) return nullptr;
  auto link = links_.find(current_->id);
  return link == links_.end() ? nullptr : link->second();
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

void addDemoBleGatewayManager(ioc::ServiceCollection& services, std::shared_ptr<ble_plugin::SimulatedBleCentral> central) {
  services.addSingletonFactory<BleGatewayManager>([central]() -> std::shared_ptr<BleGatewayManager> {
    auto gateways = std::make_shared<SimulatedBleGatewayManager>(central);
    gateways->advertiseGateway("DE:40:00:00:00:01", "LYRBN-Demo converter");
    gateways->holdToDevice("DE:40:00:00:00:01", []() -> std::shared_ptr<DeviceConnector> {
      return ioc::serviceLocator()->get<nfc::NfcDeviceConnector>();
    });
    gateways->advertiseGateway("DE:40:00:00:00:02", "LYRW-Demo outdated firmware");
    gateways->requireFirmwareUpdate("DE:40:00:00:00:02", 80);
    gateways->advertiseGateway("DE:40:00:00:00:03", "LYRW-Demo low battery");
    gateways->requireFirmwareUpdate("DE:40:00:00:00:03");
    return gateways;
  });
}

}  // namespace halvex::ble
