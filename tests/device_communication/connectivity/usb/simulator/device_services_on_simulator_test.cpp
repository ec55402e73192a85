#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "application/debug_data/debug_data_service.h"
#include "application/device_data/device_data_service.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/device/device_services.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "infrastructure/platform/device_services_impl.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "simulated_bus_actuator.h"
#include "support/event_loop.h"

namespace halvex::usb {
namespace {

TEST(DeviceServicesOnSimulator, ConnectsReadsWritesAndReadsBackABusActuator) {
  qvbus::Simulator bus;
  auto actuator = test::SimulatedBusActuator::install(bus, busCode(AddressMode::pp));
  auto wrapper = std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"});
  auto connector = std::make_shared<UsbDeviceConnector>(
      wrapper,
      UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(), std::make_shared<DefaultUiProfileRepository>(),
                                       makeConnectionStateListener(), nullptr},
      [] {});
  test::runTask(connector->open());
  auto connectionType = makeConnectionTypeService();
  DeviceServices services({connector, std::make_shared<cloud::OfflineLogSearchEventsService>(),
                           std::make_shared<OfflineDeviceDataService>(), std::make_shared<WakelockServiceImpl>(),
                           std::make_shared<DebugDataServiceImpl>(connectionType), nullptr, nullptr});

  auto connected = test::runTask(services.connectToDevice());
  ASSERT_TRUE(connected.isSuccess()) << connected.errorResponse()->toString();
  auto device = *connected.successResponse();
  EXPECT_EQ(device->deviceProfile()->name(), "PROFILE_DDV_01_000001");
  EXPECT_EQ(device->physicalChannel(), PhysicalChannel::servicePlug);
  EXPECT_EQ(device->metadata()->deviceType(), test::SimulatedBusActuator::kType);
  EXPECT_EQ(device->metadata()->serialNumber(), test::SimulatedBusActuator::serialNumber());

  const auto profile = device->deviceProfile();
  auto readable = profile->getQvProperties(PhysicalChannel::servicePlug);
  auto read = test::runTask(services.readConfiguration(device, {}, readable));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  const auto& values = read.successResponse()->propertyToValue();
  EXPECT_EQ(values.size(), readable.size());
  auto setPoint = *profile->getDevicePropertyByName("SetPoint");
  EXPECT_EQ(*values.get(setPoint), DevicePropertyValue(NumberPropertyValue{4200}));
  EXPECT_EQ(*values.get(*profile->getDevicePropertyByName("DeviceName")),
            DevicePropertyValue(StringPropertyValue{"Actuator 7"}));

  auto written = test::runTask(services.writeConfiguration(std::nullopt, device, {{setPoint, NumberPropertyValue{7350}}}, {},
                                                           std::nullopt));
  ASSERT_TRUE(written.isSuccess()) << written.errorResponse()->toString();
  auto again = test::runTask(services.readConfiguration(device, {}, {setPoint}));
  ASSERT_TRUE(again.isSuccess());
  EXPECT_EQ(*again.successResponse()->propertyToValue().get(setPoint), DevicePropertyValue(NumberPropertyValue{7350}));
  test::runTask(wrapper->close());
}

}  // namespace
}  // namespace halvex::usb
