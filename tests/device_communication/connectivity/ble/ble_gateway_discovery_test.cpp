/*
 * Follows Bluetooth gateways from a raw advertisement to the list a user sees, with a simulated
 * central in place of the radio. The central feeds a scanner, the gateway scanner keeps what
 * carries a gateway service and a known name, and the manager publishes the lists and remembers
 * what was discovered for connecting. Advertisements reach the listeners directly, so many checks
 * follow at once; restarts and time limits need the event loop or a manual clock. Two helpers are
 * also checked alone, the UUID parser and the name filter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "shared/async/clock.h"
#include "support/event_loop.h"

namespace halvex::ble {
namespace {

using ble_plugin::BlePluginUuid;
using ble_plugin::DiscoveredBleDevice;
using ble_plugin::SimulatedBleCentral;

TEST(BleGatewayDiscovery, ServiceUuidsParseTo2To16Bytes) {
  EXPECT_EQ(BlePluginUuid::parse(kGatewayServiceUuids[0]).bytes(),
            (std::vector<uint8_t>{0x39, 0xFC, 0x35, 0x81, 0xCF, 0x94, 0x46, 0x13, 0x80, 0x96, 0xF0, 0xC1, 0x49, 0x57, 0x27, 0xCA}));
  EXPECT_EQ(BlePluginUuid::parse("180A").bytes(), (std::vector<uint8_t>{0x18, 0x0A}));
  EXPECT_EQ(BlePluginUuid::parse("0000-180a").bytes(), (std::vector<uint8_t>{0x00, 0x00, 0x18, 0x0A}));
  // One reason for refusal each: an odd number of digits, three bytes, a letter that is no hex
  // digit, 17 bytes, and no digits at all. Hyphens may stand anywhere, as 0000-180a above shows,
  // since the resulting length decides.
  for (const char* bad : {"180", "18-0A-FF", "18G0", "39fc3581-cf94-4613-8096-f0c1495727ca00", ""}) {
    try {
      BlePluginUuid::parse(bad);
      ADD_FAILURE() << bad;
    } catch (const ble_plugin::UuidParseFailure& e) {
      // The message quotes the rejected text unchanged.
      EXPECT_EQ(std::string(e.what()), std::string("UuidParseFailure('") + bad + "')");
    }
  }
}

TEST(BleGatewayDiscovery, OnlyTheMakersGatewaysAreKeptWithinTheirNameLength) {
  // The type follows from the start of the name, LYRW for halvexLink and LYRBN for lyrBtNfc. The
  // case has to match, and the prefix further back in the name does not count.
  EXPECT_EQ(HalvexGatewayScanner::gatewayOf({"a", "LYRW-Plant 1"}), (HalvexGateway{"a", "LYRW-Plant 1", BleGatewayType::halvexLink}));
  EXPECT_EQ(HalvexGatewayScanner::gatewayOf({"b", "LYRBN 7"})->type, BleGatewayType::lyrBtNfc);
  EXPECT_FALSE(HalvexGatewayScanner::gatewayOf({"c", "lyrw lower case"}));
  EXPECT_FALSE(HalvexGatewayScanner::gatewayOf({"d", "My LYRW"}));
  // 28 bytes at most, never half a character.
  const auto longName = HalvexGatewayScanner::gatewayOf({"e", "LYRW-Geb\xC3\xA4udeleittechnik ZS\xC3\xBC" "d Etage 4"});
  ASSERT_TRUE(longName);
  EXPECT_LE(longName->displayName.size(), static_cast<size_t>(kDisplayNameMaxLength));
  EXPECT_EQ(longName->displayName, "LYRW-Geb\xC3\xA4udeleittechnik ZS");
}

// Wires the manager to one simulated central, shared by the scanner and the connection factory, so
// a gateway found by the scan can also be connected to. The initializers use the members above
// them, so their order matters. subscriptions stands last and is therefore destroyed first, while
// lists and manager still exist.
class Discovery : public ::testing::Test {
protected:
  std::shared_ptr<SimulatedBleCentral> central = std::make_shared<SimulatedBleCentral>();
  std::shared_ptr<BleDeviceScannerImpl> deviceScanner =
      std::make_shared<BleDeviceScannerImpl>(std::make_shared<BlePluginWrapper>(std::make_shared<ble_plugin::BleScanner>(central)));
  BleGatewayManagerImpl manager{std::make_shared<HalvexGatewayScanner>(deviceScanner),
                                std::make_shared<BleGatewayFactoryImpl>(makeBleReaderWriterFactory(central)), nullptr,
                                std::make_shared<BluetoothGatewayAddressProvider>(), nullptr};
  std::vector<std::vector<HalvexGateway>> lists;
  SubscriptionBag subscriptions;

  // uuid is an index into kGatewayServiceUuids; the default takes the first.
  void advertise(std::string id, std::string name, int uuid = 0) {
    central->advertise({std::move(id), std::move(name), {BlePluginUuid::parse(kGatewayServiceUuids[uuid])}, -60});
  }
};

TEST_F(Discovery, ListsGatewaysAndRestartsTheScanAfterAnError) {
  advertise("gw-1", "LYRW-Plant 1");
  central->advertise({"phone", "Phone", {BlePluginUuid::parse("180A")}, -40});  // no gateway service
  subscriptions.add(manager.startDiscovery().listen([this](const std::vector<HalvexGateway>& l) { lists.push_back(l); }));
  // Advertised before the scan began, yet listed as soon as somebody listens, without running the
  // event loop.
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.back(), (std::vector<HalvexGateway>{{"gw-1", "LYRW-Plant 1", BleGatewayType::halvexLink}}));
  advertise("gw-2", "LYRBN-Basement", 1);
  advertise("sensor", "Temperature sensor", 1);  // gateway service, but not the maker's name
  EXPECT_EQ(lists.back().size(), 2u);
  EXPECT_EQ(test::runTask(manager.connectToBleGateway("gw-2"))->displayName(), "LYRBN-Basement");

  central->failScans("Bluetooth adapter turned off");
  EXPECT_EQ(central->runningScans(), 0);
  // The restart comes by itself, without another startDiscovery, but only after a while, so the
  // event loop has to run.
  ASSERT_TRUE(test::processEventsUntil([this] { return central->scansStarted() == 2; }, std::chrono::seconds(5)));
  EXPECT_EQ(central->runningScans(), 1);
  // The same gateway stream goes on with the restarted scan.
  EXPECT_EQ(lists.back().size(), 2u);
  manager.stopDiscovery();
  EXPECT_EQ(central->runningScans(), 0);
}

TEST_F(Discovery, StartingAgainKeepsOneScanAndForgetsWhatWasDiscovered) {
  advertise("gw-1", "LYRW-Plant 1");
  auto first = manager.startDiscovery().listen([this](const std::vector<HalvexGateway>& l) { lists.push_back(l); });
  EXPECT_EQ(manager.discovered().size(), 1u);
  // Cancelling the listener does not call stopDiscovery; the second start has to replace the old
  // scan, not add one beside it.
  first.cancel();
  auto again = manager.startDiscovery();
  // The new start clears the discovered gateways, and they fill again once somebody listens, as
  // the check at the end shows. Until then an id from the earlier discovery is unknown.
  EXPECT_TRUE(manager.discovered().empty());
  EXPECT_EQ(central->runningScans(), 1);
  subscriptions.add(again.listen([this](const std::vector<HalvexGateway>& l) { lists.push_back(l); }));
  EXPECT_EQ(manager.discovered().size(), 1u);
}

// Connecting looks the id up among the discovered gateways, and here no discovery was started. The
// message is compared in full, so its wording is fixed by this test.
TEST_F(Discovery, ConnectingBeforeDiscoveryNamesTheId) {
  try {
    test::runTask(manager.connectToBleGateway("gw-9"));
    ADD_FAILURE();
  } catch (const BleGatewayCommunicationException& e) {
    EXPECT_EQ(*e.message(), "Gateway with id: gw-9 must be detect before connecting.");
  }
}

// Gateways that go silent leave the list: with no device list for the time limit, an empty one
// stands in, and the count starts again for the next.
TEST(BleGatewayDiscoveryTimeLimit, SilenceForTheTimeLimitEmptiesTheListOfActiveGateways) {
  auto central = std::make_shared<SimulatedBleCentral>();
  auto devices = std::make_shared<BleDeviceScannerImpl>(std::make_shared<BlePluginWrapper>(std::make_shared<ble_plugin::BleScanner>(central)));
  // Built by hand because the time limit is an argument of the gateway scanner: 50 milliseconds
  // keep the test short.
  BleGatewayManagerImpl manager{std::make_shared<HalvexGatewayScanner>(devices, std::chrono::milliseconds(50)),
                                std::make_shared<BleGatewayFactoryImpl>(makeBleReaderWriterFactory(central)), nullptr,
                                std::make_shared<BluetoothGatewayAddressProvider>(), nullptr};
  // Advertised a single time; the silence after it is what runs into the limit.
  central->advertise({"gw-1", "LYRW-Plant 1", {BlePluginUuid::parse(kGatewayServiceUuids[0])}, -60});
  std::vector<std::vector<HalvexGateway>> lists;
  auto subscription = manager.startDiscovery().listen([&](const std::vector<HalvexGateway>& l) { lists.push_back(l); });
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.back().size(), 1u);
  ASSERT_TRUE(test::processEventsUntil([&] { return lists.back().empty(); }, std::chrono::seconds(2)));
  EXPECT_EQ(manager.discovered().size(), 1u) << "discovered stays known; only the active list empties";
  // Another empty list has to arrive, so the number of lists is compared, as their content no
  // longer changes.
  const auto seen = lists.size();
  ASSERT_TRUE(test::processEventsUntil([&] { return lists.size() > seen; }, std::chrono::seconds(2))) << "the count starts again";
  EXPECT_TRUE(lists.back().empty());
  subscription.cancel();
  manager.stopDiscovery();
}

// Converters advertise again and again: one stays listed while its advertisements keep coming,
// one switched off leaves once unseen for the scanner's limit.
TEST_F(Discovery, AConverterStaysWhileItAdvertisesAndLeavesOnceUnseen) {
  ManualClock clock(Clock::TimePoint{} + std::chrono::hours(1));
  // Overridden before the first advertisement, so the times of sighting and the steps below come
  // from the same clock.
  ScopedClockOverride override(clock);
  advertise("gw-1", "LYRW-Plant 1");
  advertise("gw-2", "LYRW-Plant 2");
  subscriptions.add(manager.startDiscovery().listen([this](const std::vector<HalvexGateway>& l) { lists.push_back(l); }));
  ASSERT_EQ(lists.back().size(), 2u);
  central->stopAdvertising("gw-2");
  const auto ids = [this] {
    std::vector<std::string> out;
    for (const auto& g : lists.back()) out.push_back(g.id);
    return out;
  };
  for (int second = 1; second <= 60; ++second) {
    // The clock moves first, then gw-1 is seen again at the new time. gw-2 was last seen at second
    // 0: it stays listed when exactly kUnseenLimit has passed and is gone with the first full
    // second beyond it.
    clock.advance(std::chrono::seconds(1));
    central->readvertise();
    const bool unseenTooLong = std::chrono::seconds(second) > ble_plugin::BleScanner::kUnseenLimit;
    SCOPED_TRACE(second);
    // The parentheses keep the macro from taking the comma between the two ids as the end of an
    // argument.
    ASSERT_EQ(ids(), unseenTooLong ? std::vector<std::string>{"gw-1"} : (std::vector<std::string>{"gw-1", "gw-2"}));
  }
  // Back in range, it is listed again (after the others, as newly seen).
  advertise("gw-2", "LYRW-Plant 2");
  EXPECT_EQ(ids(), (std::vector<std::string>{"gw-1", "gw-2"}));
}

// The demo's converters keep advertising by themselves, each of them again and again.
TEST(BleGatewayDiscoveryDemo, TheDemoConvertersAdvertiseAgainAndAgain) {
  SimulatedBleCentral central;
  advertiseDemoConverters(central);
  std::map<std::string, int> sightings;
  auto scan = central.scanForDevices({BlePluginUuid::parse(kGatewayServiceUuids[0])})
                  .listen([&sightings](const DiscoveredBleDevice& d) { ++sightings[d.id]; });
  // all_of also holds for an empty map, so this count is what gives the wait below its meaning.
  EXPECT_EQ(sightings.size(), 3u);
  ASSERT_TRUE(test::processEventsUntil(
      [&] { return std::all_of(sightings.begin(), sightings.end(), [](const auto& s) { return s.second >= 3; }); },
      std::chrono::seconds(10)));
  scan.cancel();
}

TEST(BleGatewayDiscoveryOnTheDesktop, TheSharedCentralReportsScansAsUnsupported) {
  ble_plugin::BleScanner scanner;  // the shared central of this platform
  std::vector<std::string> errors;
  // The failure comes through the stream's error handler and not as an exception from startScan.
  // Listening has to begin before the scan, because the errors are checked right after it without
  // running the event loop.
  auto subscription = scanner.state().listen([](const ble_plugin::BlePluginScannerState&) {},
                                             [&errors](std::exception_ptr e) {
                                               try {
                                                 std::rethrow_exception(e);
                                               } catch (const std::exception& x) {
                                                 errors.push_back(x.what());
                                               }
                                             });
  scanner.startScan({BlePluginUuid::parse(kGatewayServiceUuids[0])});
  EXPECT_EQ(errors, std::vector<std::string>{"BLE is not supported on this platform"});
  // The start is logged even though the scan fails. Other text may stand before the dash, so the
  // line is searched and not compared.
  EXPECT_NE(scanner.log()->lines().front().find(" - Start ble discovery"), std::string::npos);
  subscription.cancel();
}

}  // namespace
}  // namespace halvex::ble
