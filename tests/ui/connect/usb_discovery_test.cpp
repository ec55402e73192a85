/*
 * Exercises the gateway and device discovery screens from the first listing to the callback that
 * hands over a choice. Tests that need a bus put devices on the simulator's line, open its gateway
 * and show DiscoverQvDevices on the connector; tests about listing, failing or blocked gateways
 * feed a ReportedGateways scanner instead. Rows and connections arrive through the event loop, so
 * a test waits with processEventsUntil before it clicks, and lets a fixed time pass with a
 * predicate that stays false when it has to show that nothing happens.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTest>

#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/usb/discover_qv_devices.h"
#include "ui/usb/discover_usb_gateways.h"
#include "usb_fixture.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using usb::AddressMode;

// Gives null while no row has the name, so it also serves as the condition of a wait for a row.
QWidget* rowNamed(const std::vector<QWidget*>& rows, const QString& name) {
  for (auto* row : rows)
    if (row->objectName() == name) return row;
  return nullptr;
}

class UsbDiscoveryTest : public ::testing::Test {
protected:
  test::UsbOnSimulator sim;
};

// The simulator's gateway is listed by the native library, opened with a tap (connecting, then
// connected) and handed over a second later; the bus behind it is scanned and its one
// point-to-point device is chosen by itself a second after it was listed.
TEST_F(UsbDiscoveryTest, TheSimulatorsGatewayIsOpenedAndItsPointToPointDeviceChosen) {
  sim.device(AddressMode::pp, 11, "VAV-Compact");
  std::shared_ptr<usb::UsbDeviceConnector> handedOver;
  DiscoverUsbGatewaysOptions options;
  options.onConnected = [&](std::shared_ptr<usb::UsbDeviceConnector> c) { handedOver = std::move(c); };
  auto* gateways = sim.show(new DiscoverUsbGateways(sim.context(), sim.services(), options));
  std::vector<DiscoverUsbGatewaysState> states;
  // Short-lived states can be over before a wait looks at the cubit, so they are recorded as they
  // pass and searched afterwards.
  auto recording = gateways->cubit().stream().listen([&](const DiscoverUsbGatewaysState& s) { states.push_back(s); });

  const QString rowName = QString::fromStdString("gatewayRow:" + sim.bus.slavePath());
  ASSERT_TRUE(processEventsUntil([&] { return rowNamed(gateways->gatewayRows(), rowName) != nullptr; }, 5s));
  EXPECT_EQ(gateways->hintCard(), nullptr);
  // The card is drawn whole: its frame lies inside the page, at the widths of the road.
  for (const int width : {400, 1366}) {
    sim.window.resize(width, 700);
    // The window has no layout that would carry its new size to the page, so both are resized.
    gateways->resize(width, 700);
    test::drainEvents();
    auto* card = rowNamed(gateways->gatewayRows(), rowName);
    auto* shown = card->parentWidget();
    EXPECT_LE(card->geometry().bottom(), shown->rect().bottom()) << width;
    EXPECT_GE(card->height(), card->minimumSizeHint().height()) << width;
  }
  QTest::mouseClick(rowNamed(gateways->gatewayRows(), rowName), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return gateways->cubit().state().deviceConnector != nullptr; }, 5s));
  EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const auto& s) { return s.connecting; }));
  EXPECT_TRUE(rowNamed(gateways->gatewayRows(), rowName)->property("connected").toBool());
  EXPECT_EQ(handedOver, nullptr) << "the hand-over waits a second";
  ASSERT_TRUE(processEventsUntil([&] { return handedOver != nullptr; }, 3s));
  EXPECT_EQ(handedOver, sim.handler->deviceConnector());
  // The stream belongs to the cubit of the screen, so the recording ends before the screen is
  // deleted.
  recording.cancel();
  delete gateways;
  EXPECT_TRUE(sim.handler->isOpen()) << "the connection outlives the screen";

  std::vector<usb::QvDevice> chosen;
  DiscoverQvDevicesOptions deviceOptions;
  deviceOptions.onDeviceSelected = [&](const usb::QvDevice& d) { chosen.push_back(d); };
  auto* devices = sim.show(new DiscoverQvDevices(sim.context(), sim.services(), handedOver, deviceOptions));
  ASSERT_TRUE(processEventsUntil([&] { return !devices->deviceRows().empty(); }, 10s));
  // Taken after the wait has seen the row, thus slightly later than the listing itself. The choice
  // comes a second after the listing, so the measured span can fall a little short of 1000 ms, and
  // 900 ms is asked for.
  const auto listedAt = std::chrono::steady_clock::now();
  EXPECT_TRUE(chosen.empty());
  ASSERT_TRUE(processEventsUntil([&] { return !chosen.empty(); }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - listedAt, 900ms);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].addressMode, AddressMode::pp);
  EXPECT_EQ(chosen[0].serialNumber, test::busSerial(11).toString());
  EXPECT_EQ(handedOver->qvDevice(), chosen[0]);
  delete devices;
}

// Unlike a point-to-point device, one at a bus address is not chosen by itself, even when it is
// alone on the line. The test waits past the time of an automatic choice, then taps twice and
// expects one choice.
TEST_F(UsbDiscoveryTest, ADeviceAtABusAddressWaitsForATap) {
  sim.device(AddressMode::qv_2, 12, "Room-Sensor");
  auto connector = sim.openGateway();
  ASSERT_NE(connector, nullptr);
  std::vector<usb::QvDevice> chosen;
  DiscoverQvDevicesOptions options;
  options.onDeviceSelected = [&](const usb::QvDevice& d) { chosen.push_back(d); };
  auto* devices = sim.show(new DiscoverQvDevices(sim.context(), sim.services(), connector, options));
  ASSERT_TRUE(processEventsUntil([&] { return !devices->deviceRows().empty(); }, 15s));
  auto* row = static_cast<ui_library::ListItem*>(devices->deviceRows().front());
  EXPECT_EQ(row->titleText()->text(), "QV2 Room-Sensor");
  EXPECT_EQ(row->trailingText()->text(), QString::fromStdString(test::busSerial(12).toString()));
  // In a 400-px window the serial number stays whole on one line; the name gives way.
  sim.window.resize(400, 800);
  devices->resize(400, 800);
  test::drainEvents();
  EXPECT_EQ(row->trailingText()->shownText(), row->trailingText()->text());
  // The text advance is fractional and the label width a whole number of pixels, hence the half
  // pixel: an advance of 120.4 fits a width of 120, one of 120.6 does not.
  EXPECT_LE(QFontMetricsF(row->trailingText()->style().font()).horizontalAdvance(row->trailingText()->text()),
            row->trailingText()->width() + 0.5);
  // The predicate stays false, so the full 1500 ms pass, half a second more than a point-to-point
  // device needs to be chosen by itself.
  processEventsUntil([] { return false; }, 1500ms);
  EXPECT_TRUE(chosen.empty());
  QTest::mouseClick(devices->deviceRows().front(), Qt::LeftButton);
  QTest::mouseClick(devices->deviceRows().front(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !chosen.empty(); }, 5s)) << "chosen once the scan's step has ended";
  // Gives a second choice, had one been queued, the chance to arrive before the count is checked.
  test::drainEvents();
  ASSERT_EQ(chosen.size(), 1u) << "a second tap while the scan ends chooses nothing more";
  EXPECT_EQ(connector->addressMode(), AddressMode::qv_2);
  delete devices;
}

// A list put up beside one still shown (a flow that shows the gateway's devices anew) takes over
// the line's scan; a tap on the older list still chooses its device once its own scan has ended.
TEST_F(UsbDiscoveryTest, ATapOnAListWhoseScanANewListTookOverStillChooses) {
  sim.device(AddressMode::qv_2, 41, "Room-Sensor");
  auto connector = sim.openGateway();
  ASSERT_NE(connector, nullptr);
  std::vector<usb::QvDevice> chosen;
  DiscoverQvDevicesOptions options;
  options.onDeviceSelected = [&](const usb::QvDevice& d) { chosen.push_back(d); };
  auto* older = sim.show(new DiscoverQvDevices(sim.context(), sim.services(), connector, options));
  ASSERT_TRUE(processEventsUntil([&] { return !older->deviceRows().empty(); }, 15s));
  // Made without callbacks, so whatever lands in chosen comes from the older list. It is not
  // passed to show() either, so it has no parent and the test has to delete it.
  auto* newer = new DiscoverQvDevices(sim.context(), sim.services(), connector, {});
  ASSERT_TRUE(processEventsUntil([&] { return !newer->deviceRows().empty(); }, 15s));
  QTest::mouseClick(older->deviceRows().front(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !chosen.empty(); }, 5s)) << "the tap waits for a scan that never ends";
  EXPECT_EQ(chosen.front().addressMode, AddressMode::qv_2);
  delete newer;
  delete older;
}

// The scan never ends while the list is shown, but once it has looked at the whole line the list
// holds all there is: "Searching for devices..." stays until then, and comes back while the line
// holds none. Its place stays, so the rows do not move under the pointer.
TEST_F(UsbDiscoveryTest, TheListSaysItSearchesUntilTheWholeLineWasLookedAt) {
  sim.device(AddressMode::qv_2, 31, "Room-Sensor");
  sim.device(AddressMode::qv_14, 32, "Damper");
  auto connector = sim.openGateway();
  ASSERT_NE(connector, nullptr);
  auto* devices = sim.show(new DiscoverQvDevices(sim.context(), sim.services(), connector, {}));
  auto* searching = devices->findChild<QWidget*>("searchingDevicesLoader");
  ASSERT_NE(searching, nullptr);
  // Measured in the page's coordinates, so a shift of the list inside the page shows too. Needs at
  // least one row, since front() of an empty vector is undefined.
  const auto firstRowTop = [&] { return devices->deviceRows().front()->mapTo(devices, QPoint(0, 0)).y(); };
  ASSERT_TRUE(processEventsUntil([&] { return devices->deviceRows().size() == 1; }, 15s));
  EXPECT_TRUE(searching->isVisible()) << "QV14 is still to be looked at";
  const int top = firstRowTop();
  ASSERT_TRUE(processEventsUntil([&] { return devices->deviceRows().size() == 2; }, 15s));
  EXPECT_TRUE(processEventsUntil([&] { return !searching->isVisible(); }, 15s)) << "every device is found, and it still searches";
  EXPECT_EQ(devices->deviceRows().size(), 2u);
  EXPECT_EQ(firstRowTop(), top) << "the rows moved";
  // The next passes keep it away.
  processEventsUntil([] { return false; }, 2500ms);
  EXPECT_FALSE(searching->isVisible());
  // Both devices gone: the line is searched for a device again.
  sim.bus.removeDevice(usb::busCode(AddressMode::qv_2));
  sim.bus.removeDevice(usb::busCode(AddressMode::qv_14));
  ASSERT_TRUE(processEventsUntil([&] { return devices->deviceRows().empty(); }, 30s));
  EXPECT_TRUE(searching->isVisible());
  delete devices;
}

// Two devices answering at PP: listed as a collision that cannot be chosen, with the toast; the
// device at QV3 beside it waits for a tap.
TEST_F(UsbDiscoveryTest, TwoDevicesAtOneAddressGiveTheCollisionRowAndToast) {
  sim.device(AddressMode::pp, 21, "VAV-Compact");
  sim.device(AddressMode::qv_3, 23, "Damper");
  sim.bus.injectFault(usb::busCode(AddressMode::pp),
                      qvbus::Fault::secondDeviceAnswers({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}), -1);
  auto connector = sim.openGateway();
  ASSERT_NE(connector, nullptr);
  std::vector<usb::QvDevice> chosen;
  DiscoverQvDevicesOptions options;
  options.onDeviceSelected = [&](const usb::QvDevice& d) { chosen.push_back(d); };
  auto* devices = sim.show(new DiscoverQvDevices(sim.context(), sim.services(), connector, options));
  auto collisionRow = [&] { return rowNamed(devices->deviceRows(), "qvDeviceCard:PP"); };
  ASSERT_TRUE(processEventsUntil([&] { return collisionRow() != nullptr; }, 20s));
  auto* row = static_cast<ui_library::ListItem*>(collisionRow());
  EXPECT_EQ(row->trailingText()->text(), "Bus collision");
  EXPECT_EQ(row->titleText()->text(), "PP");
  EXPECT_TRUE(devices->cubit().state().showBusCollisionErrorToast);
  EXPECT_TRUE(devices->isBusCollisionToastShown());
  EXPECT_EQ(sim.toastTitle(), "QV BUS collision error");
  // The tap comes first and the wait after it, so one check covers both ways to a choice: 1200 ms
  // is longer than the second after which a lone point-to-point device is chosen.
  QTest::mouseClick(row, Qt::LeftButton);
  processEventsUntil([] { return false; }, 1200ms);
  EXPECT_TRUE(chosen.empty()) << "a collision is never chosen, neither by a tap nor by itself";
  delete devices;
  EXPECT_EQ(sim.toastTitle(), "") << "the toast goes with the screen";
}

// With onSwitchGateway set, a lost gateway is answered by that callback and not by an error page.
// The calls are counted, so a repeated call fails the test as well.
TEST_F(UsbDiscoveryTest, UnpluggingTheGatewayLeadsBackToGatewaySelection) {
  sim.device(AddressMode::qv_1, 31, "Damper");
  auto connector = sim.openGateway();
  int switches = 0;
  DiscoverQvDevicesOptions options;
  options.onSwitchGateway = [&] { ++switches; };
  auto* devices = sim.show(new DiscoverQvDevices(sim.context(), sim.services(), connector, options));
  ASSERT_TRUE(processEventsUntil([&] { return !devices->deviceRows().empty(); }, 15s));
  sim.bus.unplug();
  ASSERT_TRUE(processEventsUntil([&] { return switches > 0; }, 10s));
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(devices->errorPage(), nullptr) << "no error page here: the embedder goes back";
  delete devices;
}

TEST_F(UsbDiscoveryTest, GatewaysAreListedOnceEachSortedByTheirPortAsText) {
  auto reported = std::make_shared<test::ReportedGateways>();
  auto* gateways = sim.show(new DiscoverUsbGateways(sim.context(), sim.services(reported), {}));
  ASSERT_TRUE(processEventsUntil([&] { return reported->listens == 1; }));
  EXPECT_NE(gateways->hintCard(), nullptr);
  // COM3 comes twice and must appear once. Compared as text, COM10 precedes COM3 because the
  // fourth character 1 sorts before 3, although 10 is the larger number.
  for (auto port : {"COM3", "COM10", "COM4", "COM3"}) reported->plug(port);
  std::vector<std::string> ports;
  // Read without running events: the cubit takes in an arrival during plug() itself, while the
  // rows need drainEvents() to follow.
  for (const auto& g : gateways->cubit().state().gateways) ports.push_back(g.comPort);
  EXPECT_EQ(ports, (std::vector<std::string>{"COM10", "COM3", "COM4"}));
  test::drainEvents();
  ASSERT_EQ(gateways->gatewayRows().size(), 3u);
  EXPECT_EQ(gateways->gatewayRows().front()->objectName(), "gatewayRow:COM10");
  // unplug() reports the port with an empty name, while plug() gave it one, so the entry is found
  // without comparing the names.
  reported->unplug("COM3");
  EXPECT_EQ(gateways->cubit().state().gateways.size(), 2u);
  delete gateways;
}

// A port name without a device behind it makes the opening fail after a tap. What must remain is
// the toast, with the cubit and the row ready for the next attempt.
TEST_F(UsbDiscoveryTest, AFailedOpeningShowsTheToastAndLeavesTheRowIdle) {
  auto reported = std::make_shared<test::ReportedGateways>();
  auto* gateways = sim.show(new DiscoverUsbGateways(sim.context(), sim.services(reported), {}));
  ASSERT_TRUE(processEventsUntil([&] { return reported->listens == 1; }));
  reported->plug("/dev/halvex-no-such-gateway");
  test::drainEvents();
  ASSERT_EQ(gateways->gatewayRows().size(), 1u);
  std::vector<DiscoverUsbGatewaysState> states;
  auto recording = gateways->cubit().stream().listen([&](const DiscoverUsbGatewaysState& s) { states.push_back(s); });
  QTest::mouseClick(gateways->gatewayRows().front(), Qt::LeftButton);
  // At least three emissions are awaited, because the error flag has to be seen going up and down
  // again: exactly one recorded state has it, and the current one no longer does.
  ASSERT_TRUE(processEventsUntil([&] { return states.size() >= 3; }, 5s));
  EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const auto& s) { return s.isError; }), 1);
  EXPECT_FALSE(gateways->cubit().state().isError);
  EXPECT_FALSE(gateways->cubit().state().connecting);
  EXPECT_EQ(gateways->cubit().state().deviceConnector, nullptr);
  EXPECT_EQ(sim.toastTitle(), "Failed to connect");
  test::drainEvents();
  EXPECT_FALSE(gateways->gatewayRows().front()->property("connecting").toBool());
  recording.cancel();
  delete gateways;
}

// Automatic choice of a lone gateway: a second one plugged in within the second stops it.
TEST_F(UsbDiscoveryTest, AutoConnectOpensOnlyALoneGateway) {
  auto reported = std::make_shared<test::ReportedGateways>();
  auto services = sim.services(reported);
  // The first argument turns the automatic choice on; the 100 ms at the end stand in for the usual
  // second, so the test need not wait that long.
  DiscoverUsbGatewaysCubit cubit(true, {services.communicationState, services.connectorHandler, reported}, 100ms);
  ASSERT_TRUE(processEventsUntil([&] { return reported->listens == 1; }));
  reported->plug("/dev/halvex-no-such-gateway-a");
  reported->plug("/dev/halvex-no-such-gateway-b");
  processEventsUntil([] { return false; }, 300ms);
  EXPECT_FALSE(cubit.state().selectedGateway.has_value());

  // One gateway is left, which starts the automatic choice again, this time for the port ending in
  // a.
  reported->unplug("/dev/halvex-no-such-gateway-b");
  ASSERT_TRUE(processEventsUntil([&] { return cubit.state().selectedGateway.has_value(); }, 2s));
  EXPECT_EQ(cubit.state().selectedGateway->comPort, "/dev/halvex-no-such-gateway-a");
  cubit.close();
}

// Blocking communication suspends the subscription to the scanner. Arrivals during the block are
// not listed, and lifting it makes the cubit ask the scanner again.
TEST_F(UsbDiscoveryTest, WhileCommunicationIsBlockedArrivalsAreNotFollowed) {
  auto reported = std::make_shared<test::ReportedGateways>();
  auto services = sim.services(reported);
  DiscoverUsbGatewaysCubit cubit(false, {services.communicationState, services.connectorHandler, reported});
  ASSERT_TRUE(processEventsUntil([&] { return reported->listens == 1; }));
  sim.communication->set(CommunicationState::blocked);
  EXPECT_TRUE(cubit.state().communicationBlocked);
  EXPECT_TRUE(reported->changes.hasListener()) << "the subscription is paused, not cancelled";
  reported->plug("COM7");
  EXPECT_TRUE(cubit.state().gateways.empty());
  sim.communication->set(CommunicationState::allowed);
  // A second call of notifyChanges raises listens from 1 to 2. ReportedGateways keeps no list of
  // present ports to repeat to a new listener, so the test plugs COM7 in again.
  ASSERT_TRUE(processEventsUntil([&] { return reported->listens == 2; }));
  reported->plug("COM7");
  EXPECT_EQ(cubit.state().gateways.size(), 1u);
  cubit.close();
}

}  // namespace
}  // namespace halvex::ui
