/*
 * Runs the BLE flow in a window on simulated converters and checks which page it shows and which
 * callbacks it makes. Flow wires up the cubit, the discovery and counting callbacks and waits
 * until the first connection check is over; a test then acts on the converters, the communication
 * state or the shown page, lets the events settle and reads the result. The rule behind most cases
 * is that a lost converter fails the flow, while a disconnect made by the discovery itself leads
 * back to the search.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QtTest/QTest>

#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "device_communication/device/simulation/simulated_device_connector.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "support/event_loop.h"
#include "ui/ble/ble_flow.h"
#include "ui/ble/ble_test_support.h"
#include "ui/nfc/workflow_status_page.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;

// The callbacks capture `this`, so a Flow has to stay where it was constructed and must not be
// copied or moved.
struct Flow {
  explicit Flow(bool isWriteFlow, bool inWorkflow = false, std::shared_ptr<ble::SimulatedBleGatewayManager> converters = nullptr) {
    // Replaces the default manager before the cubit and the discovery get hold of it, so a second
    // flow can start with a converter that is already connected.
    if (converters) gateways = converters;
    BleFlowParams params;
    params.isWriteFlow = isWriteFlow;
    params.inWorkflow = inWorkflow;
    params.onBack = [this] { ++backs; };
    params.onConnectingToGateway = [this] { ++connecting; };
    params.onGatewayConnectionFailed = [this](std::exception_ptr) { ++failures; };
    params.onConnectedToGateway = [this](std::shared_ptr<DeviceConnector> link) { told.push_back(std::move(link)); };
    // A plain label takes the place of the connected view; what counts is the link the builder was
    // given, which goes into `built`.
    params.connectedViewBuilder = [this](std::shared_ptr<DeviceConnector> link, std::function<void()>) -> QWidget* {
      built.push_back(std::move(link));
      return new QLabel(QStringLiteral("connected"));
    };
    BleFlowParts parts;
    parts.cubit = std::make_shared<BleFlowCubit>(gateways, communication);
    // A function rather than a finished cubit, because the discovery can be opened more than once
    // in a flow and gets a new cubit from each call.
    parts.discoveryCubit = [this] { return DiscoverBleGatewayCubit::create({gateways, settings, communication, os, nullptr}); };
    parts.discoveryHooks.openFirmwareUpdate = [this] {
      ++firmwareUpdates;
      return closedFirmwareUpdate(gateways);
    };
    flow = new BleFlow(test::theme(), english(), params, parts);
    host = std::make_unique<Host>(flow, 800, 800);
    // Waits until the flow has left its first check, so a test starts either in the discovery or,
    // with a connected converter, in the connected view.
    halvex::test::processEventsUntil([this] { return kind() != BleFlowState::Kind::checkIfConnectedToBleGateway; });
    Host::settle();
  }
  // What the update screen does when the user closes it: lets the converter go, answers false.
  static QCoro::Task<std::optional<bool>> closedFirmwareUpdate(std::shared_ptr<ble::SimulatedBleGatewayManager> gateways) {
    gateways->disconnectFromGateway();
    co_return std::optional<bool>(false);
  }
  // Null when another page is shown, so the tests also use it to ask whether the discovery is
  // open.
  DiscoverBleGateways* discovery() const { return qobject_cast<DiscoverBleGateways*>(flow->shown()); }
  // Null unless the failure page is shown, in the same way as discovery().
  WorkflowStatusPage* failurePage() const { return qobject_cast<WorkflowStatusPage*>(flow->shown()); }
  BleFlowState::Kind kind() const { return flow->cubit().state().kind; }
  // Taps the one converter in discovery, held against a device; its link, once the flow went on.
  std::shared_ptr<DeviceConnector> chooseConverterHeldAgainstADevice() {
    // The link is never used to talk to a device here. Its address serves as its identity, which
    // the tests compare with what the flow passes on.
    auto link = std::make_shared<SimulatedDeviceConnector>(nullptr, nullptr);
    // Set before the tap, so the converter already has a device when the flow connects to it.
    gateways->holdToDevice("gw-1", [link] { return link; });
    gateways->advertiseGateway("gw-1", "LYRBN-Boiler room");
    Host::settle();
    // ADD_FAILURE instead of an ASSERT, since the fatal macros need a function that returns void.
    // The caller still gets the link and stops at its own check of the state.
    if (!discovery() || discovery()->cards().size() != 1) {
      ADD_FAILURE() << "the converter is not listed";
      return link;
    }
    discovery()->cards().front()->tap();
    // The wait has no check of its own; the callers assert the connected state afterwards.
    halvex::test::processEventsUntil([this] { return kind() == BleFlowState::Kind::connectedToBleGateway; });
    Host::settle();  // the discovery screen is gone
    return link;
  }

  // These parts exist before the constructor body uses them, and they are declared ahead of
  // `host`, so the window with the flow is destroyed before them.
  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  std::shared_ptr<test::ManualCommunicationState> communication = std::make_shared<test::ManualCommunicationState>();
  std::shared_ptr<test::MemoryGatewaySettings> settings = std::make_shared<test::MemoryGatewaySettings>();
  std::shared_ptr<test::FakeOsApi> os = std::make_shared<test::FakeOsApi>();
  // A plain pointer to the widget shown in `host`; it must not be used after the host has been
  // reset.
  BleFlow* flow;
  std::unique_ptr<Host> host;
  int backs = 0, connecting = 0, failures = 0, firmwareUpdates = 0;
  // `told` holds the links reported through onConnectedToGateway, `built` those given to the view
  // builder. Comparing both shows that the two paths carry the same link once each.
  std::vector<std::shared_ptr<DeviceConnector>> told, built;
};

TEST(BleFlow, StartsOnGatewayDiscoveryAndBackInAReadDisconnectsAndLeaves) {
  Flow f(false);
  EXPECT_EQ(f.kind(), BleFlowState::Kind::connectToBleGateway);
  EXPECT_EQ(f.connecting, 1);
  // Taken after the start, which may already have disconnected something, so only a disconnect
  // caused by leaving is counted.
  const int before = f.gateways->disconnects();
  f.discovery()->leave();
  Host::settle();
  EXPECT_GT(f.gateways->disconnects(), before);
  EXPECT_EQ(f.backs, 1);
}

TEST(BleFlow, BackInAWriteOrAWorkflowShowsTheFailurePageWhoseRetrySearchesAgain) {
  // A write outside a workflow and a read inside one: either condition alone has to lead to the
  // failure page instead of leaving.
  for (auto [write, workflow] : {std::pair{true, false}, std::pair{false, true}}) {
    SCOPED_TRACE(write ? "write" : "workflow");
    Flow f(write, workflow);
    f.discovery()->leave();
    Host::settle();
    EXPECT_EQ(f.backs, 0);
    ASSERT_NE(f.failurePage(), nullptr);
    EXPECT_EQ(f.failures, 1);
    EXPECT_EQ(f.failurePage()->messageText()->text(), "BLE Converter disconnected");
    // The band belongs to a workflow only, so it is absent in the plain write.
    EXPECT_EQ(f.failurePage()->workflowBand() != nullptr, workflow);
    f.flow->cubit().onRetry();  // the Bluetooth button's onReady where Bluetooth is usable
    Host::settle();
    EXPECT_NE(f.discovery(), nullptr);
    // One call for the search at the start and one for the retry.
    EXPECT_EQ(f.connecting, 2);
  }
}

TEST(BleFlow, ALostConverterShowsTheFailurePageFromAnyState) {
  Flow f(false);
  f.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
  Host::settle();
  // Connects through the manager and not through a card, so the flow is still in its discovery
  // when the converter is lost.
  halvex::test::runTask(f.gateways->connectToBleGateway("gw-1"));
  f.gateways->loseGateway();
  Host::settle();
  EXPECT_EQ(f.kind(), BleFlowState::Kind::connectionToBleGatewayFailed);
  ASSERT_NE(f.failurePage(), nullptr);
  ASSERT_NE(f.failurePage()->backButton(), nullptr);
  QTest::mouseClick(f.failurePage()->backButton(), Qt::LeftButton);
  // In a plain read the failure page has a back button, and it leaves the flow through onBack.
  EXPECT_EQ(f.backs, 1);
}

// The converter chosen in discovery is held against a device: the flow goes on with the
// converter's link to that device. The converter stays connected, and the next flow goes straight
// on with it.
TEST(BleFlow, AConverterChosenInDiscoveryHandsItsDeviceLinkToTheConnectedView) {
  Flow f(false);
  const auto link = f.chooseConverterHeldAgainstADevice();
  ASSERT_EQ(f.kind(), BleFlowState::Kind::connectedToBleGateway);
  // The very link the converter gave, not a new one made by the flow.
  EXPECT_EQ(f.flow->cubit().state().connector, link);
  EXPECT_EQ(f.told, std::vector<std::shared_ptr<DeviceConnector>>{link});
  EXPECT_EQ(f.built, std::vector<std::shared_ptr<DeviceConnector>>{link});
  EXPECT_EQ(f.failures, 0);
  EXPECT_TRUE(f.gateways->connected());

  // Ends the first flow. The manager is shared and outlives it, and the converter must still be
  // connected for the next flow to find it.
  f.host.reset();
  ASSERT_TRUE(f.gateways->connected());
  Flow next(true, false, f.gateways);
  EXPECT_EQ(next.kind(), BleFlowState::Kind::connectedToBleGateway);
  EXPECT_EQ(next.built, std::vector<std::shared_ptr<DeviceConnector>>{link});
  // The search was skipped: with a connected converter the flow never announces that it is
  // connecting.
  EXPECT_EQ(next.connecting, 0);
}

// A flow that failed while its converter is still connected retries through discovery, which
// then stays: the converter is let go without failing the flow again.
TEST(BleFlow, RetryAfterAFailureWithTheConverterStillConnectedSearchesAgain) {
  Flow f(false);
  f.chooseConverterHeldAgainstADevice();
  ASSERT_EQ(f.kind(), BleFlowState::Kind::connectedToBleGateway);
  // Fails a connected flow without touching the converter, which is what the next two assertions
  // establish. No events are needed in between.
  f.communication->set(CommunicationState::blocked);
  ASSERT_EQ(f.kind(), BleFlowState::Kind::connectionToBleGatewayFailed);
  ASSERT_TRUE(f.gateways->connected());
  // Already contains the failure just caused, so an equal number at the end means that the retry
  // added none.
  const int failures = f.failures;
  f.flow->cubit().onRetry();
  Host::settle();
  EXPECT_EQ(f.kind(), BleFlowState::Kind::connectToBleGateway);
  EXPECT_NE(f.discovery(), nullptr);
  // The retry itself let the converter go, and that disconnect must not be taken for a loss.
  EXPECT_FALSE(f.gateways->connected());
  EXPECT_EQ(f.failures, failures);
}

// Closing the firmware update lets its converter go on purpose: the discovery scans again, and the
// flow does not end on "BLE Converter disconnected".
TEST(BleFlow, ClosingTheFirmwareUpdateScansAgainInsteadOfFailing) {
  // Both kinds of flow are tried because they treat leaving the discovery differently: a read goes
  // back, a write fails.
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    Flow f(write);
    f.os->ble.add(BleStatus::ready);
    // The number is the battery level: with 80 the update is offered, with the 15 of the
    // low-battery test below it is refused.
    f.gateways->requireFirmwareUpdate("gw-1", 80);
    f.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    Host::settle();
    ASSERT_EQ(f.discovery()->cards().size(), 1u);
    test::tapAndWait(f.discovery()->cards().front(), f.discovery()->cubit());
    ui_library::HalvexButton* update = nullptr;
    // The buttons are told apart by their text, and hidden ones are skipped so that only the open
    // dialog counts.
    for (auto* button : f.host->window()->findChildren<ui_library::HalvexButton*>())
      if (button->isVisible() && button->options().text == "Update") update = button;
    ASSERT_NE(update, nullptr) << "the firmware question";
    QTest::mouseClick(update, Qt::LeftButton);
    // The page may be changing while this is polled, so discovery() is tested before its cubit is
    // read.
    halvex::test::processEventsUntil([&] { return f.firmwareUpdates == 1 && f.discovery() && f.discovery()->cubit().state().isScanning; });
    Host::settle();
    EXPECT_EQ(f.firmwareUpdates, 1);
    EXPECT_EQ(f.kind(), BleFlowState::Kind::connectToBleGateway);
    EXPECT_EQ(f.failures, 0);
    ASSERT_NE(f.discovery(), nullptr);
    EXPECT_TRUE(f.discovery()->cubit().state().isScanning);
    EXPECT_FALSE(f.gateways->connected());
    // Once it is closed, a lost converter fails the flow again.
    halvex::test::runTask(f.gateways->connectToBleGateway("gw-1"));
    // Shows that ignoring the intended disconnect was limited to the update: the same flow reacts
    // to a loss again.
    f.gateways->loseGateway();
    Host::settle();
    EXPECT_EQ(f.kind(), BleFlowState::Kind::connectionToBleGatewayFailed);
  }
}

// "Battery level too low", OK: the discovery lets the converter go and lists the converters
// again; that is no lost converter, so no failure page follows.
TEST(BleFlow, OkOnTheLowBatteryDialogReturnsToTheConverterList) {
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    Flow f(write);
    f.os->ble.add(BleStatus::ready);
    // With a level of 15 the tap opens the low-battery dialog, whose only way on in this test is
    // OK.
    f.gateways->requireFirmwareUpdate("gw-1", 15);
    f.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    Host::settle();
    ASSERT_EQ(f.discovery()->cards().size(), 1u);
    test::tapAndWait(f.discovery()->cards().front(), f.discovery()->cubit());
    ui_library::HalvexButton* ok = nullptr;
    for (auto* button : f.host->window()->findChildren<ui_library::HalvexButton*>())
      if (button->isVisible() && button->options().text == "OK") ok = button;
    ASSERT_NE(ok, nullptr) << "the low-battery dialog";
    QTest::mouseClick(ok, Qt::LeftButton);
    Host::settle();
    EXPECT_EQ(f.kind(), BleFlowState::Kind::connectToBleGateway);
    EXPECT_EQ(f.failures, 0);
    ASSERT_NE(f.discovery(), nullptr);
    EXPECT_TRUE(f.discovery()->cubit().state().isScanning);
    // The converter is still advertised, so the new scan finds it without another call to
    // advertiseGateway.
    EXPECT_EQ(f.discovery()->cards().size(), 1u) << "the converter is listed again";
    EXPECT_FALSE(f.gateways->connected());
  }
}

// A converter let go while the connected view reads through it (its settings' disconnect) takes
// the device link with it: the flow fails.
TEST(BleFlow, LettingTheConverterGoEndsTheConnectedView) {
  Flow f(false);
  f.chooseConverterHeldAgainstADevice();
  ASSERT_EQ(f.kind(), BleFlowState::Kind::connectedToBleGateway);
  // The same call that is harmless while the firmware update closes. Here the connected view
  // depends on the converter, so it has to fail the flow.
  f.gateways->disconnectFromGateway();
  Host::settle();
  EXPECT_EQ(f.kind(), BleFlowState::Kind::connectionToBleGatewayFailed);
}

TEST(BleFlow, ACommunicationChangeBreaksOnlyAConnectedFlow) {
  Flow f(false);
  // During the search there is no device link to break, so the change leaves the state as it was.
  f.communication->set(CommunicationState::blocked);
  EXPECT_EQ(f.kind(), BleFlowState::Kind::connectToBleGateway);
  // Puts the flow into the connected state without any converter; the link may be null, as the
  // label built here does not use it.
  f.flow->cubit().onConnectedToGateway(nullptr);
  Host::settle();
  EXPECT_EQ(f.kind(), BleFlowState::Kind::connectedToBleGateway);
  // Even a change to allowed fails the connected flow, so it is the change that counts and not the
  // new value.
  f.communication->set(CommunicationState::allowed);
  EXPECT_EQ(f.kind(), BleFlowState::Kind::connectionToBleGatewayFailed);
}

}  // namespace
}  // namespace halvex::ui
