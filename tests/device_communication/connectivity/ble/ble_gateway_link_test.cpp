/*
 * Takes converters through connecting, status, loss and firmware update, using the registered
 * services over simulated hardware. The fixture starts discovery and records three streams: the
 * converters found, the one held and the connection states. The tests then act through the manager
 * and compare those records with the connections the central counts as open. Letting go, losing
 * and updating a converter must stay apart in the states, which is what much of the checking is
 * about. Two tests of the factory work without the fixture, on a central of their own or on the
 * platform's.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "device_communication/connectivity/ble/simulated_converter.h"
#include "device_communication/initializer/configure_services.h"
#include "shared/async/tasks.h"
#include "support/demo_converters.h"
#include "support/event_loop.h"
#include "support/manual_communication_state.h"

namespace halvex::ble {
namespace {

using ble_plugin::BlePluginUuid;
using ble_plugin::SimulatedBleCentral;

// The device-communication table over the demo set-up's converters: the simulated central is the
// only stand-in, discovery, connection and the gateways' status come through the registered link.
class RegisteredConverterLink : public ::testing::Test {
protected:
  void SetUp() override {
    ioc::ServiceCollection services;
    device_communication::configureServices(services);
    // Both have to be in the collection before the locator is built from it.
    services.addSingletonFactory<CommunicationStateRepository>([] { return std::make_shared<test::ManualCommunicationState>(); });
    services.addSingletonFactory<cloud::LogSearchEventsService>([] { return std::make_shared<cloud::OfflineLogSearchEventsService>(); });
    locator = services.buildServiceLocator();
    gateways = locator->get<BleGatewayManager>();
    // Discovery has to run before a test connects, since the manager takes ids it has discovered.
    // The subscriptions also stand before the first connection, so states holds the changes from
    // the beginning.
    subscriptions.add(gateways->startDiscovery().listen([this](const std::vector<HalvexGateway>& l) { discovered = l; }));
    subscriptions.add(gateways->bleGatewayStream().listen([this](const std::optional<HalvexGateway>& g) { held = g; }));
    subscriptions.add(gateways->deviceConnectionStates().listen([this](DeviceConnectionState s) { states.push_back(s); }));
  }
  // The listeners go first, so stopping discovery no longer writes into the members they captured.
  // A test has to let go of its converter itself if it wants the connections counted as closed.
  void TearDown() override {
    subscriptions.cancelAll();
    gateways->stopDiscovery();
  }

  // Being the first member, it is also destroyed last, after the services that use its central.
  test::DemoConverters demo;  // in place before the link takes the platform's central
  std::shared_ptr<ioc::ServiceProvider> locator;
  std::shared_ptr<BleGatewayManager> gateways;
  std::vector<HalvexGateway> discovered;
  std::optional<HalvexGateway> held;
  std::vector<DeviceConnectionState> states;
  SubscriptionBag subscriptions;
};

TEST_F(RegisteredConverterLink, ConnectsToEachConverterAndReadsItsStatus) {
  std::vector<std::string> names;
  for (const auto& g : discovered) names.push_back(g.displayName);
  EXPECT_EQ(names, (std::vector<std::string>{"LYRBN-Demo converter", "LYRW-Demo outdated firmware", "LYRW-Demo low battery"}));

  struct Case {
    const char* id;
    bool requiresFirmwareUpdate;
    std::optional<int> battery;
    bool holdsDevice;
  };
  // The converters are connected one after the other without letting go in between, so each step
  // also checks that the new connection replaces the old one. The third gives no battery level,
  // which is nullopt and not 0.
  for (const Case& c : {Case{"DE:40:00:00:00:01", false, 90, true}, Case{"DE:40:00:00:00:02", true, 80, false},
                        Case{"DE:40:00:00:00:03", true, std::nullopt, false}}) {
    SCOPED_TRACE(c.id);
    auto gateway = test::runTask(gateways->connectToBleGateway(c.id));
    ASSERT_TRUE(gateway);
    EXPECT_EQ(gateway->id(), c.id);
    EXPECT_EQ(gateway->requiresFirmwareUpdate(), c.requiresFirmwareUpdate);
    EXPECT_EQ(gateway->batteryPercent(), c.battery);
    EXPECT_EQ(gateway->holdsDevice(), c.holdsDevice);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->id, c.id);
    EXPECT_EQ(demo.central->openConnections(), 1) << "the converter held before is let go";
  }
  EXPECT_EQ(gateways->deviceLink(), nullptr) << "no device lies in that converter's field";
  gateways->disconnectFromGateway();
  EXPECT_FALSE(held);
  EXPECT_EQ(demo.central->openConnections(), 0);
  EXPECT_EQ(states.back(), DeviceConnectionState::released) << "letting a converter go is no loss";

  // The registered reader-writer reaches a converter's characteristics by itself.
  auto link = test::runTask(locator->get<BleReaderWriterFactory>()->create("DE:40:00:00:00:02"));
  EXPECT_EQ(test::runTask(link->read(kBatteryLevelCharacteristic)), (std::vector<uint8_t>{80}));
  // Nothing waits for the write, yet the read that follows already has to return 79.
  link->write(kBatteryLevelCharacteristic, {79});
  EXPECT_EQ(test::runTask(link->read(kBatteryLevelCharacteristic)), (std::vector<uint8_t>{79}));
  // A characteristic the converter does not have reads as nullopt; no exception is thrown.
  EXPECT_EQ(test::runTask(link->read("180a")), std::nullopt);
  link->close();
}

TEST_F(RegisteredConverterLink, ARefusedOrLostConverterLeavesNothingConnected) {
  demo.central->refuseConnections("DE:40:00:00:00:02");
  try {
    test::runTask(gateways->connectToBleGateway("DE:40:00:00:00:02"));
    ADD_FAILURE() << "connected to a converter that refuses";
  } catch (const BleGatewayCommunicationException& e) {
    EXPECT_NE(e.message()->find("refused the connection"), std::string::npos) << *e.message();
  }
  EXPECT_FALSE(held);
  // A failed attempt reports no state at all, neither connected nor disconnected, so listeners do
  // not see a loss of something they never had.
  EXPECT_TRUE(states.empty());

  test::runTask(gateways->connectToBleGateway("DE:40:00:00:00:01"));
  EXPECT_EQ(states, std::vector<DeviceConnectionState>{DeviceConnectionState::connected});
  // Unlike disconnectFromGateway, which reports released, a drop from the other side reports
  // disconnected.
  demo.central->dropConnections("DE:40:00:00:00:01");
  EXPECT_FALSE(held);
  EXPECT_EQ(states.back(), DeviceConnectionState::disconnected);
  EXPECT_EQ(gateways->deviceLink(), nullptr);
  gateways->disconnectFromGateway();  // nothing left to let go
  // Connected and disconnected; the call above added no released, because nothing was held any
  // more.
  EXPECT_EQ(states.size(), 2u);
}

// What a converter answers, as read at connection time: only a well-formed answer counts.
TEST(BleGatewayFactory, ReadsTheStatusTheConverterAnswers) {
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> firmware, battery, field;
    ConnectedBleGateway::Status expected;
  };
  // Firmware state 2 asks for an update and 0 does not. A battery level counts from 0 to 100, so
  // 101 turns into nullopt while 0 stays a real reading. For the field 1 means a device is there,
  // but 7 does not, so testing for non-zero would be wrong.
  const std::vector<Case> cases{
      {"nothing answered", std::nullopt, std::nullopt, std::nullopt, {false, std::nullopt, false, std::nullopt}},
      {"empty answers", std::vector<uint8_t>{}, std::vector<uint8_t>{}, std::vector<uint8_t>{}, {false, std::nullopt, false, std::nullopt}},
      {"update needed, full", std::vector<uint8_t>{2}, std::vector<uint8_t>{100}, std::vector<uint8_t>{1}, {true, 100, true, std::nullopt}},
      {"battery out of range", std::vector<uint8_t>{0}, std::vector<uint8_t>{101}, std::vector<uint8_t>{0}, {false, std::nullopt, false, std::nullopt}},
      {"empty battery", std::vector<uint8_t>{0}, std::vector<uint8_t>{0}, std::vector<uint8_t>{7}, {false, 0, false, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto central = std::make_shared<SimulatedBleCentral>();
    central->advertise({"gw", "LYRW-1", {BlePluginUuid::parse(kGatewayServiceUuids[0])}, -50});
    // Without a value the characteristic is left out, so nothing answers; an empty vector is set
    // and gives an answer of no bytes. Both have to lead to the same cautious status.
    if (c.firmware) central->setCharacteristic("gw", BlePluginUuid::parse(kFirmwareStateCharacteristic), *c.firmware);
    if (c.battery) central->setCharacteristic("gw", BlePluginUuid::parse(kBatteryLevelCharacteristic), *c.battery);
    if (c.field) central->setCharacteristic("gw", BlePluginUuid::parse(kDeviceInFieldCharacteristic), *c.field);
    // The factory is a temporary that lives until the end of this statement. That is enough
    // because runTask finishes the task within it; keeping the task for later would need a factory
    // that outlives it.
    auto gateway = test::runTask(BleGatewayFactoryImpl(makeBleReaderWriterFactory(central)).create({"gw", "LYRW-1", BleGatewayType::halvexLink}));
    EXPECT_EQ(gateway->requiresFirmwareUpdate(), c.expected.requiresFirmwareUpdate);
    EXPECT_EQ(gateway->batteryPercent(), c.expected.batteryPercent);
    EXPECT_EQ(gateway->holdsDevice(), c.expected.holdsDevice);
  }
}

TEST(BleGatewayFactory, TheDesktopCentralReachesNoConverter) {
  try {
    // With no argument the factory uses the platform's own central, and outside the fixture no
    // demo converters stand in for it. The low-level reason is kept at the end of the message,
    // after the id.
    test::runTask(makeBleReaderWriterFactory()->create("DE:40:00:00:00:01"));
    ADD_FAILURE();
  } catch (const BleGatewayCommunicationException& e) {
    EXPECT_EQ(*e.message(), "Connecting to the gateway DE:40:00:00:00:01 failed: BLE is not supported on this platform");
  }
}

// The outdated demo converter takes the delivered firmware: it installs it, restarts and is
// connected again with current firmware; its restart is no loss to report.
TEST_F(RegisteredConverterLink, AnOutdatedConverterTakesTheDeliveredFirmwareAndComesBackCurrent) {
  // Has to hold first, or the checks for current firmware below would pass without any update.
  ASSERT_TRUE(test::runTask(gateways->connectToBleGateway("DE:40:00:00:00:02"))->requiresFirmwareUpdate());
  const auto image = deliveredConverterFirmware();
  std::vector<double> progress;
  // The callback holds progress by reference, which works because blockOn returns after the update
  // has ended.
  const auto version = blockOn(gateways->updateFirmware(image, [&progress](double p) { progress.push_back(p); }));
  EXPECT_EQ(version, image.version);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  // Fetched again from the manager, since the converter was connected anew after its restart.
  auto gateway = gateways->connectedGateway();
  ASSERT_TRUE(gateway);
  EXPECT_FALSE(gateway->requiresFirmwareUpdate());
  EXPECT_EQ(gateway->firmwareVersion(), image.version);
  EXPECT_EQ(states, std::vector<DeviceConnectionState>{DeviceConnectionState::connected}) << "the restart is no loss";
  ASSERT_TRUE(held);
  EXPECT_EQ(held->id, "DE:40:00:00:00:02");
  EXPECT_EQ(demo.central->openConnections(), 1) << "the connection before the restart is closed";
  // Let go and connected again, it stays current.
  gateways->disconnectFromGateway();
  // The status is read from the converter at each connection, so this shows that the new firmware
  // is really on it and not just noted in the manager.
  EXPECT_FALSE(test::runTask(gateways->connectToBleGateway("DE:40:00:00:00:02"))->requiresFirmwareUpdate());
}

// What goes wrong on the way ends the update with the converter as it was: refused images and
// a flat battery leave it connected and outdated, a converter lost part-way is reported lost.
TEST_F(RegisteredConverterLink, AFailedUpdateLeavesTheConverterAsItWas) {
  // Both converters appear while the discovery from SetUp is running, which makes their ids known
  // to the manager. The first has the update service but a battery of 15; the second offers
  // nothing but a firmware state, and 1 marks it as outdated just as 2 does.
  addSimulatedConverter(*demo.central, {"DE:40:00:00:00:09", "LYRW-Flat battery", "1.4.2", false, 15, false});
  demo.central->advertise({"DE:40:00:00:00:0A", "LYRW-No update service", {BlePluginUuid::parse(kGatewayServiceUuids[0])}, -60});
  demo.central->setCharacteristic("DE:40:00:00:00:0A", BlePluginUuid::parse(kFirmwareStateCharacteristic), {1});
  const auto delivered = deliveredConverterFirmware();
  ConverterFirmwareImage notAnImage{"6.6.6", std::vector<uint8_t>(300, 0x5A)};
  struct Case {
    const char* name;
    std::string id;
    ConverterFirmwareImage image;
    bool dropHalfWay;
    bool lost;
  };
  // Three refusals and one loss. DE:40:00:00:00:02 comes first and last: if the refused image had
  // left a transfer open or changed the firmware, the last case would no longer start from an
  // outdated, idle converter.
  for (const auto& c : {Case{"not an image", "DE:40:00:00:00:02", notAnImage, false, false},
                        Case{"battery too low", "DE:40:00:00:00:09", delivered, false, false},
                        Case{"no update service", "DE:40:00:00:00:0A", delivered, false, false},
                        Case{"lost half-way", "DE:40:00:00:00:02", delivered, true, true}}) {
    SCOPED_TRACE(c.name);
    // Removes the released of the previous round, so that the states below belong to this
    // connection alone.
    states.clear();
    test::runTask(gateways->connectToBleGateway(c.id));
    const auto progress = [&c, this](double p) {
      // Drops the connection from within the progress report, that is, in the middle of the
      // transfer. The report may come again at a higher value, and dropping once more does no
      // harm.
      if (c.dropHalfWay && p >= 0.5) demo.central->dropConnections(c.id);
    };
    try {
      blockOn(gateways->updateFirmware(c.image, progress));
      ADD_FAILURE() << "the update went through";
    } catch (const BleGatewayDisconnectedException&) {
      EXPECT_TRUE(c.lost);
    } catch (const BleGatewayCommunicationException&) {
      EXPECT_FALSE(c.lost);
    }
    if (c.lost) {
      EXPECT_EQ(gateways->connectedGateway(), nullptr);
      EXPECT_EQ(states.back(), DeviceConnectionState::disconnected);
    } else {
      ASSERT_NE(gateways->connectedGateway(), nullptr) << "a refusing converter stays connected";
      EXPECT_EQ(states, std::vector<DeviceConnectionState>{DeviceConnectionState::connected});
    }
    // Also called after a loss, when nothing is held; the call is then without effect.
    gateways->disconnectFromGateway();
    // Connecting again reads the firmware state afresh, so an image installed in part or by
    // mistake would show here. For the lost converter it also proves that it can be reached again.
    EXPECT_TRUE(test::runTask(gateways->connectToBleGateway(c.id))->requiresFirmwareUpdate()) << "nothing was installed";
    // A refused update leaves no transfer open on the converter: the next one starts afresh.
    gateways->disconnectFromGateway();
  }
  EXPECT_EQ(demo.central->openConnections(), 0);
}

// Without a connected converter nothing is sent.
TEST_F(RegisteredConverterLink, AnUpdateWithoutAConnectedConverterIsRefusedAsDisconnected) {
  // The missing progress callback does not matter, as the refusal comes before there is any
  // progress to report.
  EXPECT_THROW(blockOn(gateways->updateFirmware(deliveredConverterFirmware(), nullptr)), BleGatewayDisconnectedException);
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace halvex::ble
