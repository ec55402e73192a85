/*
 * Opens a link to a gateway through the platform's central, reads its characteristics one after
 * another and builds a gateway object from that single reading. A lost connection becomes a
 * BleGatewayCommunicationException while connecting or writing, but an empty value while reading,
 * so a gateway that leaves a characteristic unanswered can still be used. The link to a device in
 * the gateway's field is looked up separately, in the service locator.
 */
#include "device_communication/connectivity/ble/ble_gateway.h"

#include "device_communication/connectivity/ble/converter_firmware.h"

#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"

namespace halvex::ble {
namespace {

ble_plugin::BlePluginUuid uuidOf(const char* characteristic) { return ble_plugin::BlePluginUuid::parse(characteristic); }

class CentralReaderWriterFactory final : public BleReaderWriterFactory {
public:
  explicit CentralReaderWriterFactory(std::shared_ptr<ble_plugin::BleCentral> central) : central_(std::move(central)) {}
  QCoro::Task<std::shared_ptr<BleReaderWriter>> create(std::string gatewayId) const override {
    // The shared central is looked up at each connection, not at construction. The local copy also
    // keeps the central alive while the coroutine waits, even if this factory is destroyed
    // meanwhile.
    auto central = central_ ? central_ : ble_plugin::BleCentral::shared();
    std::shared_ptr<ble_plugin::BlePeripheralConnection> connection;
    try {
      connection = co_await central->connect(gatewayId);
    } catch (const ble_plugin::BleConnectionFailure& e) {
      throw BleGatewayCommunicationException("Connecting to the gateway " + gatewayId + " failed: " + e.what());
    }
    co_return std::make_shared<BleReaderWriter>(std::move(connection));
  }

private:
  std::shared_ptr<ble_plugin::BleCentral> central_;
};

// The converter hands the device in its field to the NFC link.
class FieldDeviceConnectorFactory final : public BleDeviceConnectorFactory {
public:
  std::shared_ptr<DeviceConnector> create(const BleGateway& gateway) const override {
    // The field state was read when the gateway was connected, so a device laid down later does
    // not count until the next connection.
    if (!gateway.holdsDevice() || !ioc::hasServiceLocator()) return nullptr;
    auto locator = ioc::serviceLocator();
    if (!locator->isRegistered<nfc::NfcDeviceConnector>()) return nullptr;
    return locator->get<nfc::NfcDeviceConnector>();
  }
};

}  // namespace

QCoro::Task<std::optional<std::vector<uint8_t>>> BleReaderWriter::read(std::string characteristic) {
  // The coroutine holds its own reference to the connection, so it needs nothing from this object
  // after it suspends.
  auto connection = connection_;
  const auto uuid = uuidOf(characteristic.c_str());
  std::optional<std::vector<uint8_t>> value;
  try {
    auto answer = co_await connection->read(uuid);
    value = std::move(answer);
  } catch (const ble_plugin::BleConnectionFailure&) {
    value.reset();
  }
  co_return value;
}

void BleReaderWriter::write(const char* characteristic, std::vector<uint8_t> value) {
  try {
    connection_->write(uuidOf(characteristic), std::move(value));
  } catch (const ble_plugin::BleConnectionFailure& e) {
    throw BleGatewayCommunicationException(std::string("Writing to the gateway failed: ") + e.what());
  }
}

QCoro::Task<std::shared_ptr<BleGateway>> BleGatewayFactoryImpl::create(HalvexGateway gateway) const {
  // Copied so that the coroutine does not depend on this factory while it waits.
  auto readerWriters = readerWriters_;
  auto link = co_await readerWriters->create(gateway.id);
  ConnectedBleGateway::Status status;
  // A gateway that does not say otherwise serves this program; an unanswered or out-of-range
  // battery level stays unknown.
  const auto firmware = co_await link->read(kFirmwareStateCharacteristic);
  const auto battery = co_await link->read(kBatteryLevelCharacteristic);
  const auto field = co_await link->read(kDeviceInFieldCharacteristic);
  const auto revision = co_await link->read(kFirmwareRevisionCharacteristic);
  // Only the first byte counts, and each value but 0 asks for an update: 0 gives false, 1 and 2
  // give true. No answer or an empty one leaves the default, false.
  if (firmware && !firmware->empty()) status.requiresFirmwareUpdate = firmware->front() != 0;
  // The limit is inclusive: 100 is kept, 101 leaves the level unset.
  if (battery && !battery->empty() && battery->front() <= 100) status.batteryPercent = battery->front();
  // Stricter than the firmware flag: only 1 means a device is present, so 2 reads as an empty
  // field.
  if (field && !field->empty()) status.holdsDevice = field->front() == 1;
  // The bytes are taken over unchanged, with no trimming or decoding.
  if (revision && !revision->empty()) status.firmwareVersion = std::string(revision->begin(), revision->end());
  co_return std::make_shared<ConnectedBleGateway>(gateway, status, std::move(link));
}

std::shared_ptr<BleReaderWriterFactory> makeBleReaderWriterFactory(std::shared_ptr<ble_plugin::BleCentral> central) {
  return std::make_shared<CentralReaderWriterFactory>(std::move(central));
}

void addBleReaderWriterFactory(ioc::ServiceCollection& services) {
  services.addTransientFactory<BleReaderWriterFactory>([] { return makeBleReaderWriterFactory(); });
}

void addBleDeviceConnectorFactory(ioc::ServiceCollection& services) {
  // One instance can serve everyone because it has no state; the NFC connector itself is looked up
  // anew at each create().
  services.addSingletonFactory<BleDeviceConnectorFactory>([] { return std::make_shared<FieldDeviceConnectorFactory>(); });
}

}  // namespace halvex::ble
