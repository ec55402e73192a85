#pragma once
#include <memory>

#include "application/communication_state/communication_state_repository.h"
#include "ble_plugin/ble_plugin.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "shared/ioc/service_provider.h"

namespace halvex::test {

// The demo set-up's converters in place of the platform's central while this lives, reached
// through the program's own converter link.
class DemoConverters {
public:
  DemoConverters() {
    ble::advertiseDemoConverters(*central);
    ble_plugin::BleCentral::setShared(central);
  }
  ~DemoConverters() { ble_plugin::BleCentral::setShared(nullptr); }
  DemoConverters(const DemoConverters&) = delete;
  DemoConverters& operator=(const DemoConverters&) = delete;

  // The converter link's registrations with the services it takes from the locator.
  static void addLink(ioc::ServiceCollection& s, std::shared_ptr<CommunicationStateRepository> communication) {
    ble::addBleDeviceConnectorFactory(s);
    ble::addBleGatewayManager(s);
    ble::addBleReaderWriterFactory(s);
    ble::addBluetoothGatewayAddressProvider(s);
    s.addSingletonFactory<CommunicationStateRepository>([communication] { return communication; });
    s.addSingletonFactory<cloud::LogSearchEventsService>([] { return std::make_shared<cloud::OfflineLogSearchEventsService>(); });
  }

  std::shared_ptr<ble_plugin::SimulatedBleCentral> central = std::make_shared<ble_plugin::SimulatedBleCentral>();
};

}  // namespace halvex::test
