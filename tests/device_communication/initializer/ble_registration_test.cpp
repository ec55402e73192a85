/*
 * Builds the full service table the way the program does and checks which gateway manager comes
 * out of it. The five configureServices calls fill one collection, the locator is built from it
 * and then installed globally, and the manager is resolved last.
 */
#include <gtest/gtest.h>

#include "application/initializer/configure_services.h"
#include "cloud_communication/initializer/configure_services.h"
#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "device_communication/initializer/configure_services.h"
#include "infrastructure/initializer/configure_services.h"
#include "shared/initializer/configure_services.h"
#include "shared/ioc/service_provider.h"
#include "support/temp_home.h"

namespace halvex {
namespace {

// The program's table: the gateway link over the real scanner chain, with the log search and the
// address provider of the locator.
TEST(BleRegistration, TheGatewayManagerIsMadeWithTheLocatorsLogSearchAndAddressProvider) {
  // Declared first so that it outlives the services created below.
  test::TempHome home;
  ioc::ServiceCollection services;
  shared::configureServices(services);
  application::configureServices(services);
  cloud::configureServices(services);
  infrastructure::configureServices(services);
  device_communication::configureServices(services);
  auto locator = services.buildServiceLocator();
  ioc::setServiceLocator(locator);

  // The cast confirms the concrete class, which is also needed to reach logSearch().
  auto manager = std::dynamic_pointer_cast<ble::BleGatewayManagerImpl>(locator->get<ble::BleGatewayManager>());
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->logSearch(), locator->get<cloud::LogSearchEventsService>());
  EXPECT_TRUE(std::dynamic_pointer_cast<ble::BluetoothGatewayAddressProviderImpl>(
      locator->get<ble::BluetoothGatewayAddressProvider>()));
  EXPECT_EQ(locator->get<ble::BleGatewayManager>(), locator->get<ble::BleGatewayManager>()) << "one for the process";
  // The locator is process-wide state, so it is taken down again for the tests that follow.
  ioc::setServiceLocator(nullptr);
}

}  // namespace
}  // namespace halvex
