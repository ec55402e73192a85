#include "device_communication/connectivity/ble/ble_gateway.h"

#include "device_communication/connectivity/ble/converter_firmware.h"

#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"

namespace halvex::ble {
namespace {

ble_plugin::BlePluginUuid uuidOf(const char* characteristic) { return ble_plugin::BlePluginUuid::parse(characteristic); }

class CentralReaderWriterFactory final : public BleReaderWriterFactory {
public:
  explicit CentralReaderWriterFactory(std::shared_ptr<ble_plugin::BleCentral> central) : central_(std::move(central)) {}
  std::shared_ptr<BleReaderWriter> create(const std::string& gatewayId) const override {
    try {
      auto central = central_ ? central_ : ble_plugin::BleCentral::shared();
      return std::make_shared<BleReaderWriter>(central->connect(gatewayId));
    } catch (const ble_plugin::BleConnectionFailure& e) {
      throw BleGatewayCommunicationException("Connecting to the gateway " + gatewayId + " failed: " + e.what());
    }
  }

private:
  std::shared_ptr<ble_plugin::BleCentral> central_;
};

// The converter hands the device in its field to the NFC link.
class FieldDeviceConnectorFactory final : public BleDeviceConnectorFactory {
public:
  std::shared_ptr<DeviceConnector> create(const BleGateway& gateway) const override {
    if (!gateway.holdsDevice() || !ioc::hasServiceLocator()) return nullptr;
    auto locator = ioc::serviceLocator();
    if (!locator->isRegistered<nfc::NfcDeviceConnector>()) return nullptr;
    return locator->get<nfc::NfcDeviceConnector>();
  }
};

}  // namespace

std::optional<std::vector<uint8_t>> BleReaderWriter::read(const char* characteristic) {
  try {
    return connection_->read(uuidOf(characteristic));
  } catch (const ble_plugin::BleConnectionFailure&) {
    return std::nullopt;
  }
}

void BleReaderWriter::write(const char* characteristic, std::vector<uint8_t> value) {
  try {
    connection_->write(uuidOf(characteristic), std::move(value));
  } catch (const ble_plugin::BleConnectionFailure& e) {
    throw BleGatewayCommunicationException(std::string("Writing to the gateway failed: ") + e.what());
  }
}

std::shared_ptr<BleGateway> BleGatewayFactoryImpl::create(const HalvexGateway& gateway) const {
  auto link = readerWriters_->create(gateway.id);
  ConnectedBleGateway::Status status;
  // A gateway that does not say otherwise serves this program; an unanswered or out-of-range
  // battery level stays unknown.
  if (auto firmware = link->read(kFirmwareStateCharacteristic); firmware && !firmware->empty()) status.requiresFirmwareUpdate = firmware->front() != 0;
  if (auto battery = link->read(kBatteryLevelCharacteristic); battery && !battery->empty() && battery->front() <= 100)
    status.batteryPercent = battery->front();
  if (auto field = link->read(kDeviceInFieldCharacteristic); field && !field->empty()) status.holdsDevice = field->front() == 1;
  if (auto revision = link->read(kFirmwareRevisionCharacteristic); revision && !revision->empty())
    status.firmwareVersion = std::string(revision->begin(), revision->end());
  return std::make_shared<ConnectedBleGateway>(gateway, status, std::move(link));
}

std::shared_ptr<BleReaderWriterFactory> makeBleReaderWriterFactory(std::shared_ptr<ble_plugin::BleCentral> central) {
  return std::make_shared<CentralReaderWriterFactory>(std::move(central));
}

void addBleReaderWriterFactory(ioc::ServiceCollection& services) {
  services.addTransientFactory<BleReaderWriterFactory>([] { return makeBleReaderWriterFactory(); });
}

void addBleDeviceConnectorFactory(ioc::ServiceCollection& services) {
  services.addSingletonFactory<BleDeviceConnectorFactory>([] { return std::make_shared<FieldDeviceConnectorFactory>(); });
}

}  // namespace halvex::ble
