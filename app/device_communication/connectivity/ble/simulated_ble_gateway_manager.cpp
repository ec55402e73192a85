/*
 * Wraps another gateway manager and lays a test's wishes over what it reports. Discovery,
 * connection and updates go to the inner manager; the refusals, outdated marks and device links
 * stored per id are applied to its results here. current_ holds the gateway that callers see, and
 * the two streams report when it comes and goes. Both ways of ending a connection meet in forget,
 * which clears current_ and the inner connection together.
 */
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"

#include "device_communication/connectivity/ble/simulated_converter.h"


namespace halvex::ble {

SimulatedBleGatewayManager::SimulatedBleGatewayManager(std::shared_ptr<ble_plugin::SimulatedBleCentral> central,
                                                       std::shared_ptr<BleGatewayManager> discovery)
    : central_(std::move(central)), discovery_(std::move(discovery)) {
  // The default chain scans and connects through central_, so whatever is advertised there can be
  // found and reached. The member is used because the parameter has been moved from.
  if (!discovery_) {
    auto scanner = std::make_shared<BleDeviceScannerImpl>(
        std::make_shared<BlePluginWrapper>(std::make_shared<ble_plugin::BleScanner>(central_)));
    discovery_ = std::make_shared<BleGatewayManagerImpl>(std::make_shared<HalvexGatewayScanner>(scanner),
                                                         std::make_shared<BleGatewayFactoryImpl>(makeBleReaderWriterFactory(central_)),
                                                         nullptr, std::make_shared<BluetoothGatewayAddressProvider>(), nullptr);
  }
}

QCoro::Task<std::shared_ptr<BleGateway>> SimulatedBleGatewayManager::connectToBleGateway(std::string id) {
  // Counted before the wait, so failed and refused attempts count too.
  ++attempts_;
  auto reached = co_await discovery_->connectToBleGateway(id);
  // Refusal comes after the inner connection has succeeded, so an unknown id fails with the inner
  // manager's own error. That connection is closed again before the throw.
  if (refused_.count(id)) {
    discovery_->disconnectFromGateway();
    throw BleGatewayCommunicationException("Gateway with id: " + id + " refused the connection.");
  }
  ConnectedBleGateway::Status status{reached->requiresFirmwareUpdate(), reached->batteryPercent(), reached->holdsDevice(),
                                     reached->firmwareVersion()};
  // The mark replaces the reported battery charge as well: one set without a charge makes the
  // battery unknown, even if the converter reports 80.
  if (auto outdated = outdated_.find(id); outdated != outdated_.end()) {
    status.requiresFirmwareUpdate = true;
    status.batteryPercent = outdated->second;
  }
  // current_ is set before the streams fire, so a listener that asks for connectedGateway() finds
  // the new one.
  current_ = std::make_shared<ConnectedBleGateway>(reached->advertised(), status);
  connected_.add(current_->advertised());
  states_.add(DeviceConnectionState::connected);
  auto connected = current_;  // a member given to co_return would be moved out of
  co_return connected;
}

QCoro::Task<std::string> SimulatedBleGatewayManager::updateFirmware(ConverterFirmwareImage image, std::function<void(double)> progress) {
  if (!current_) throw BleGatewayDisconnectedException(std::string("No gateway is connected"));
  // The id is copied because current_ can be reset or replaced during the wait.
  const std::string id = current_->id();
  std::string version;
  try {
    version = co_await discovery_->updateFirmware(std::move(image), std::move(progress));
  } catch (const BleGatewayDisconnectedException&) {
    loseGateway();
    throw;
  }
  // Without this the next connection would report the updated gateway as outdated again.
  outdated_.erase(id);
  if (auto restarted = discovery_->connectedGateway()) {
    // The status is read anew after the restart; the streams get no event for this exchange.
    current_ = std::make_shared<ConnectedBleGateway>(
        restarted->advertised(), ConnectedBleGateway::Status{restarted->requiresFirmwareUpdate(), restarted->batteryPercent(),
                                                             restarted->holdsDevice(), restarted->firmwareVersion()});
  }
  co_return version;
}

std::shared_ptr<DeviceConnector> SimulatedBleGatewayManager::deviceLink() const {
  if (!current_) return nullptr;
  // The stored function runs on each call, so it decides whether callers share a link or get a new
  // one.
  auto link = links_.find(current_->id());
  return link == links_.end() ? nullptr : link->second();
}

void SimulatedBleGatewayManager::disconnectFromGateway() {
  // Counts calls, even those made with no gateway connected.
  ++disconnects_;
  forget(DeviceConnectionState::released);
}

void SimulatedBleGatewayManager::loseGateway() { forget(DeviceConnectionState::disconnected); }

void SimulatedBleGatewayManager::forget(DeviceConnectionState why) {
  // A second call finds nothing connected and sends no further events.
  if (!current_) return;
  current_.reset();
  discovery_->disconnectFromGateway();
  connected_.add(std::nullopt);
  states_.add(why);
}

void SimulatedBleGatewayManager::advertiseGateway(const std::string& id, const std::string& name) {
  central_->advertise({id, name, {ble_plugin::BlePluginUuid::parse(kGatewayServiceUuids[0])}, -60});
}

void advertiseDemoConverters(ble_plugin::SimulatedBleCentral& central) {
  addSimulatedConverter(central, {"DE:40:00:00:00:01", "LYRBN-Demo converter", "2.3.0", true, 90, true});
  addSimulatedConverter(central, {"DE:40:00:00:00:02", "LYRW-Demo outdated firmware", "1.4.2", false, 80, false});
  // With no battery level the simulated converter treats the charge as too low and refuses an
  // update, whereas the one at 80 takes it.
  addSimulatedConverter(central, {"DE:40:00:00:00:03", "LYRW-Demo low battery", "1.4.2", false, std::nullopt, false});
  central.advertiseEvery(std::chrono::seconds(1));
}

}  // namespace halvex::ble
