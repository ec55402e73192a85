/*
 * Follows the USB flow from the connection check through gateway discovery and device selection to
 * the connected step, on a handler that talks to the bus simulator. The first tests drive the
 * cubit alone; the later ones run the whole view with fake discovery builders, whose stored
 * callbacks are called by hand in place of a user. The handler is shared, so opening or closing a
 * gateway on it moves the flow as well.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "support/usb_flow_fixture.h"
#include "ui/usb_flow/usb_flow_view.h"

namespace halvex::ui {
namespace {

// Short names keep failure messages readable. The last return takes whatever the three checks
// above leave over, so a newly added state would also read as "connected".
std::string nameOf(const UsbFlowState& s) {
  if (std::holds_alternative<CheckIfConnectedToUsbDevice>(s)) return "check";
  if (std::holds_alternative<ConnectToUsbGateway>(s)) return "gateway";
  if (std::holds_alternative<SelectQvDevice>(s)) return "select";
  return "connected";
}

class UsbFlowTest : public test::UsbFlowOnSimulator {
protected:
  // Makes a fresh cubit on each call, so the answer depends only on what the shared handler holds
  // at that moment.
  std::string startedState() {
    auto cubit = UsbFlowCubit::create(handler);
    test::runTask(cubit->checkIfConnectedToUsbDevice());
    auto name = nameOf(cubit->state());
    cubit->close();
    return name;
  }
};

TEST_F(UsbFlowTest, StartsWhereTheApplicationWideConnectionStands) {
  addDevice(serialA());
  EXPECT_EQ(startedState(), "gateway");
  ASSERT_TRUE(openGateway(false));
  EXPECT_EQ(startedState(), "select") << "bus device discovery starts at once on the open gateway";
  handler->deviceConnector()->setQvDevice(deviceAt(usb::AddressMode::pp));
  EXPECT_EQ(startedState(), "connected") << "no discovery when a device is selected";
}

TEST_F(UsbFlowTest, SelectionLeadsOnOnlyFromDeviceSelectionAndALostGatewayLeadsBack) {
  addDevice(serialA());
  auto connector = openGateway(false);
  ASSERT_TRUE(connector);
  auto cubit = UsbFlowCubit::create(handler);
  // The cubit has not run its check yet, so there is no gateway to go on with and the selection
  // must be ignored.
  cubit->onQvDeviceSelected();
  EXPECT_EQ(nameOf(cubit->state()), "check") << "a selection outside device selection does nothing";
  test::runTask(cubit->checkIfConnectedToUsbDevice());
  cubit->onQvDeviceSelected();
  EXPECT_EQ(nameOf(cubit->state()), "connected");
  EXPECT_EQ(std::get<ConnectedToUsbDevice>(cubit->state()).usbDeviceConnector, connector);

  // The cubit is not told directly; it has to notice the loss through the handler and leave the
  // connected step by itself.
  test::runTask(handler->close());  // unplugged or closed elsewhere
  EXPECT_EQ(nameOf(cubit->state()), "gateway");
  cubit->close();
}

TEST_F(UsbFlowTest, SwitchingTheGatewayClosesItAndReturnsToGatewayDiscovery) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway(false));
  auto cubit = UsbFlowCubit::create(handler);
  test::runTask(cubit->checkIfConnectedToUsbDevice());
  ASSERT_EQ(nameOf(cubit->state()), "select");
  test::runTask(cubit->onSwitchUsbGateway());
  EXPECT_EQ(nameOf(cubit->state()), "gateway");
  EXPECT_FALSE(handler->isOpen());
  // The remembered gateway has to go along with the connection, not just the open port.
  EXPECT_FALSE(handler->selectedGateway());
  cubit->close();
}

TEST_F(UsbFlowTest, TheViewShowsTheDiscoveryOfEachStepAndTheEmbeddersViewWhenConnected) {
  addDevice(serialA());
  // Records each builder call in order, so an unwanted rebuild of a step would show up as an extra
  // entry. The builders capture these locals by reference, which is why they are declared before
  // the flow.
  std::vector<std::string> shown;
  UsbDiscoveryBuilders discovery;
  std::function<void(std::shared_ptr<usb::UsbDeviceConnector>)> gatewayOpened;
  std::function<void()> deviceSelected;
  discovery.gateways = [&](UsbGatewayDiscoveryOptions gateways) {
    shown.push_back("gateways");
    gatewayOpened = gateways.onConnected;
    return new QWidget;
  };
  discovery.busDevices = [&](std::shared_ptr<usb::UsbDeviceConnector>, UsbBusDiscoveryOptions options) {
    shown.push_back("bus devices");
    deviceSelected = options.onDeviceSelected;
    return new QWidget;
  };
  int connected = 0;
  UsbFlowOptions options;
  options.onConnected = [&connected](std::shared_ptr<usb::UsbDeviceConnector>) { ++connected; };
  options.connectedViewBuilder = [](std::shared_ptr<usb::UsbDeviceConnector>) { return new QLabel("connected view"); };
  UsbFlow flow(handler, discovery, options);
  flow.show();
  // The view runs the connection check by itself; nothing here calls it, so the test waits for the
  // first builder.
  ASSERT_TRUE(test::processEventsUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, std::vector<std::string>{"gateways"});

  auto connector = openGateway(false);
  gatewayOpened(connector);
  test::drainEvents();
  // The selection callback carries no device, so the device is set on the connector before the
  // callback reports it.
  connector->setQvDevice(deviceAt(usb::AddressMode::pp));
  deviceSelected();
  test::drainEvents();
  EXPECT_EQ(shown, (std::vector<std::string>{"gateways", "bus devices"}));
  EXPECT_EQ(connected, 1);
  auto* label = qobject_cast<QLabel*>(flow.currentView());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "connected view");

  test::runTask(handler->close());
  test::drainEvents();
  EXPECT_EQ(shown.back(), "gateways");
}

TEST_F(UsbFlowTest, AGatewayOpenedInTheBusConfigurationWindowLeadsOnToDeviceSelectionWhenItCloses) {
  addDevice(serialA());
  UsbGatewayDiscoveryOptions given;
  int gatewayPages = 0;
  UsbDiscoveryBuilders discovery;
  discovery.gateways = [&](UsbGatewayDiscoveryOptions options) {
    ++gatewayPages;
    // Kept so that the test can play the configuration window's closing later.
    given = std::move(options);
    return new QWidget;
  };
  discovery.busDevices = [](std::shared_ptr<usb::UsbDeviceConnector>, UsbBusDiscoveryOptions) { return new QLabel("bus"); };
  UsbFlowOptions options;
  options.showHeader = true;
  UsbFlow flow(handler, discovery, options);
  ASSERT_TRUE(test::processEventsUntil([&] { return gatewayPages == 1; }));
  EXPECT_TRUE(given.showQvConfigurationButton);
  ASSERT_TRUE(given.onQvConfigurationClosed);

  // The callback alone does not move the flow on; what counts is whether the handler has an open
  // gateway. The same call therefore leaves the state at "gateway" now and leads to "select" after
  // openGateway.
  given.onQvConfigurationClosed();  // closed without opening anything
  EXPECT_EQ(nameOf(flow.cubit()->state()), "gateway");
  ASSERT_TRUE(openGateway(false));  // the window's line management opened the gateway
  given.onQvConfigurationClosed();
  EXPECT_EQ(nameOf(flow.cubit()->state()), "select");
  EXPECT_EQ(std::get<SelectQvDevice>(flow.cubit()->state()).usbDeviceConnector, handler->deviceConnector());
}

}  // namespace
}  // namespace halvex::ui
