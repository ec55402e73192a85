/*
 * Checks how serial gateways are found, reported and named, using recorded udev devices in place
 * of real hardware. The fixture installs a recorded device source, the scanner turns plug and
 * unplug events into notifications, and these are collected in a list that tests wait on while
 * pumping the event loop. A separate table test covers the conversion from the plugin's gateway to
 * the application's, including its display name.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/usb_gateway_scanner.h"
#include "shared/exceptions/state_error.h"
#include "support/event_loop.h"
#include "support/recorded_device_source.h"
#include "usb_plugin/usb_gateway_scanner_plugin.h"

namespace halvex::usb {
namespace {

using namespace std::chrono_literals;
using test::udevFixture;

class GatewayScannerTest : public ::testing::Test {
protected:
  void SetUp() override { portwire::setDeviceSource(source); }
  // Cancels explicitly because members are destroyed in reverse order: seen would go before
  // subscription, while the listener still refers to it. The device source is reset after that, so
  // it does not carry over into later tests.
  void TearDown() override {
    subscription.cancel();
    portwire::setDeviceSource(nullptr);
  }
  void listen() {
    subscription = scanner.notifyChanges({UsbGatewayType::ykn, UsbGatewayType::halvexLink})
                       .listen([this](const UsbGatewayChangeNotification& n) { seen.push_back(n); });
  }
  // Pumps events until enough notifications have arrived or five seconds pass. More than count
  // also satisfies it, so exact totals need their own check.
  bool waitFor(size_t count) {
    return test::processEventsUntil([&] { return seen.size() >= count; }, 5s);
  }

  std::shared_ptr<test::RecordedDeviceSource> source = std::make_shared<test::RecordedDeviceSource>();
  UsbGatewayScannerImpl scanner;
  Subscription subscription;
  std::vector<UsbGatewayChangeNotification> seen;
};

const UsbGateway kYkn{"/dev/ttyUSB0", "Halvex YKN (/dev/ttyUSB0)", "PID_6001+A10KZ3QB", UsbGatewayType::ykn, "N/A"};
const UsbGateway kZuzidud{"/dev/ttyACM0", "Halvex Zuzidud (/dev/ttyACM0)", "USB\\VID_16D0&PID_0F3B&MI_00\\ZD000123",
                          UsbGatewayType::halvexLink, "N/A"};

TEST_F(GatewayScannerTest, GatewaysAppearAndDisappearAsUdevReportsThem) {
  source->plug(udevFixture("ykn_gateway"));
  // Plugged in before listening and expected to stay unreported: the second notification below
  // must already be the zuzidud.
  source->plug(udevFixture("other_adapter"));
  listen();
  ASSERT_TRUE(waitFor(1));  // present at the start
  EXPECT_EQ(seen[0], (UsbGatewayChangeNotification{true, kYkn}));

  source->plug(udevFixture("zuzidud"));
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(seen[1], (UsbGatewayChangeNotification{true, kZuzidud}));

  source->unplug(udevFixture("ykn_gateway"));
  ASSERT_TRUE(waitFor(3));
  // A removal still carries port and type but an empty serial number, so the fields are compared
  // one by one instead of against kYkn.
  EXPECT_FALSE(seen[2].added);
  EXPECT_EQ(seen[2].gateway.comPort, kYkn.comPort);
  EXPECT_EQ(seen[2].type(), UsbGatewayType::ykn);
  EXPECT_EQ(seen[2].gateway.serialNumber, "");

  subscription.cancel();
  EXPECT_EQ(source->watchCount(), 0u) << "cancelling closes the session";
  source->plug(udevFixture("ykn_gateway"));
  // The condition is never true, so this pumps events for the full 50 ms and gives an unwanted
  // notification time to show up.
  test::processEventsUntil([] { return false; }, 50ms);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(GatewayScannerTest, EachListenerStartsItsOwnSessionWithThePresentPorts) {
  source->plug(udevFixture("zuzidud"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    seen.clear();
    listen();
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(seen[0], (UsbGatewayChangeNotification{true, kZuzidud}));
    // A count of one in the second round too shows that the first session's watch was closed and
    // not left beside the new one.
    EXPECT_EQ(source->watchCount(), 1u);
    subscription.cancel();
  }
}

TEST_F(GatewayScannerTest, AnEmptyTypeListIsRefused) {
  try {
    // The refusal comes from the call itself, before anyone listens to the stream.
    scanner.notifyChanges({});
    ADD_FAILURE();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "gatewayTypes must not be empty");
  }
}

TEST(UsbGatewayConverter, NamesAndTypesFromTheFriendlyName) {
  using usb_plugin::PluginUsbGateway;
  // A ykn keeps its friendly name with HALVEX respelled, while a halvexLink gets a fixed name. The
  // port in brackets comes from the friendly name, not from portName: "USB Serial Device" on COM9
  // becomes plain "Halvex Zuzidud".
  struct Case {
    PluginUsbGateway plugin;
    std::string name;
    UsbGatewayType type;
  } cases[] = {
      {{"HALVEX YKN (COM4)", "COM4", "PID_6001+X", usb_plugin::UsbGatewayType::ykn}, "Halvex YKN (COM4)", UsbGatewayType::ykn},
      {{"HALVEX HALVEX", "COM1", "", usb_plugin::UsbGatewayType::ykn}, "Halvex Halvex", UsbGatewayType::ykn},
      {{"USB Serial Device (COM9)", "COM9", "", usb_plugin::UsbGatewayType::halvexLink}, "Halvex Zuzidud (COM9)",
       UsbGatewayType::halvexLink},
      {{"USB Serial Device", "COM9", "", usb_plugin::UsbGatewayType::halvexLink}, "Halvex Zuzidud", UsbGatewayType::halvexLink},
      {{"", "COM9", "", usb_plugin::UsbGatewayType::halvexLink}, "Halvex Zuzidud", UsbGatewayType::halvexLink},  // removal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plugin.friendlyName);
    const UsbGateway gateway = fromPlugin(c.plugin);
    EXPECT_EQ(gateway.name, c.name);
    EXPECT_EQ(gateway.type, c.type);
    EXPECT_EQ(gateway.comPort, c.plugin.portName);
    EXPECT_EQ(gateway.serialNumber, c.plugin.deviceIdPart);
    EXPECT_EQ(gateway.firmwareVersion, "N/A");
  }
  EXPECT_EQ(kYkn.toString(),
            "UsbGateway(comPort: /dev/ttyUSB0, name: Halvex YKN (/dev/ttyUSB0), serialNumber: PID_6001+A10KZ3QB, "
            "type: UsbGatewayType.ykn, firmwareVersion: N/A)");
  // Changing the firmware version alone makes two gateways unequal, while a copy without arguments
  // keeps the same hash.
  EXPECT_NE(kYkn, kYkn.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string("1 V02.03-0004")));
  EXPECT_EQ(kYkn.hash(), kYkn.copyWith().hash());
}

}  // namespace
}  // namespace halvex::usb
