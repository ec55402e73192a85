/*
 * Runs the converter discovery screen from the scan through the tap on a card to the handed-on
 * device link, including refusals, firmware updates, lost Bluetooth and blocked communication.
 * Discovery joins a simulated gateway manager, settings, a communication state and a fake system
 * to one cubit and shows the screen in a Host. Behaviour that must hold from the start is set
 * before open; after it, gateways are advertised or published and the event loop settles so that
 * the cards catch up with the cubit. Whatever leaves the screen arrives in hooks that record it.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "device_communication/device/simulation/simulated_device_connector.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/toast.h"
#include "shared/async/completer.h"
#include "shared/async/tasks.h"
#include "support/event_loop.h"
#include "ui/ble/ble_test_support.h"
#include "ui/ble/discover_ble_gateways.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;
using test::tapAndWait;

// Discovery whose results a test writes: lists that shrink as well as grow.
class ScriptedDiscovery final : public ble::BleGatewayManager {
public:
  Stream<std::vector<ble::HalvexGateway>> startDiscovery() override {
    ++scans;
    return results.stream();
  }
  void stopDiscovery() override { ++stops; }
  // Only gateways of the last published list can be connected. After a list with just "b", a
  // request for "a" throws, even if "a" was listed before.
  QCoro::Task<std::shared_ptr<ble::BleGateway>> connectToBleGateway(std::string id) override {
    for (const auto& g : latest)
      if (g.id == id) co_return std::make_shared<ble::ConnectedBleGateway>(g, ble::ConnectedBleGateway::Status{});
    throw ble::BleGatewayCommunicationException("Gateway with id: " + id + " must be detect before connecting.");
  }
  void disconnectFromGateway() override {}
  Stream<std::optional<ble::HalvexGateway>> bleGatewayStream() const override { return none.stream(); }
  Stream<ble::DeviceConnectionState> deviceConnectionStates() const override { return states.stream(); }
  void publish(std::vector<ble::HalvexGateway> list) {
    // The copy has to come before the move, or latest would take over an emptied list. It also
    // lets a listener that connects during add find the new gateway.
    latest = list;
    results.add(std::move(list));
  }
  BroadcastSubject<std::vector<ble::HalvexGateway>> results;
  // Holds nullopt throughout, so this discovery never reports a connected gateway of its own.
  BehaviorSubject<std::optional<ble::HalvexGateway>> none{std::nullopt};
  BroadcastSubject<ble::DeviceConnectionState> states;
  std::vector<ble::HalvexGateway> latest;
  int scans = 0, stops = 0;
};

ble::HalvexGateway gw(std::string id, std::string name) { return {std::move(id), std::move(name), ble::BleGatewayType::halvexLink}; }

struct Discovery {
  // Without an argument the gateways come from the simulated central, through advertiseGateway.
  // With a ScriptedDiscovery a test publishes whole lists and can make them shrink.
  explicit Discovery(std::shared_ptr<ble::BleGatewayManager> discovery = nullptr)
      : gateways(std::make_shared<ble::SimulatedBleGatewayManager>(std::make_shared<ble_plugin::SimulatedBleCentral>(),
                                                                    std::move(discovery))) {}
  // Kept apart from the constructor so that a test can first store a gateway, refuse connections
  // or advertise early. screen and host are empty until this has run, so names and dialog need it.
  void open() {
    cubit = DiscoverBleGatewayCubit::create({gateways, settings, communication, os, nullptr});
    DiscoverBleGatewaysHooks hooks;
    hooks.onBack = [this] { ++backs; };
    hooks.onConnected = [this](std::shared_ptr<DeviceConnector> link) { handedOn.push_back(std::move(link)); };
    // Stands in for the update screen: the task stays suspended until the test completes update,
    // which decides both when the update ends and with which answer.
    hooks.openFirmwareUpdate = [this]() -> QCoro::Task<std::optional<bool>> { return openUpdate(update.future()); };
    screen = new DiscoverBleGateways(test::theme(), english(), cubit, hooks);
    host = std::make_unique<Host>(screen, 800, 900);
  }
  // Takes the future by value, so the coroutine frame keeps it alive while suspended. A lambda
  // that awaited by itself would leave its captures in the closure object, which may be gone when
  // it resumes.
  static QCoro::Task<std::optional<bool>> openUpdate(Future<std::optional<bool>> result) { co_return co_await result; }
  QStringList names() const {
    QStringList out;
    for (auto* card : screen->cards()) out << QString::fromStdString(card->gateway().displayName);
    return out;
  }
  ui_library::HalvexDialog* dialog() const {
    // Hidden dialogs are found as well, so only a visible one counts as open.
    for (auto* d : host->window()->findChildren<ui_library::HalvexDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  // Relies on the title being the first styled text in the dialog. With no dialog it returns an
  // empty string, so a comparison fails with a message instead of a crash.
  QString dialogTitle() const {
    auto* d = dialog();
    return d ? d->findChild<ui_library::StyledText*>()->text() : QString();
  }
  // Needs an open dialog, as the result of dialog() is used without a check.
  void pressInDialog(const QString& text) {
    for (auto* b : dialog()->findChildren<ui_library::HalvexButton*>())
      if (b->options().text == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        Host::settle();
        // Leaves at once, because the press may have closed the dialog and its buttons, and the
        // loop must not touch them again.
        return;
      }
    ADD_FAILURE() << "no button " << text.toStdString();
  }

  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways;
  std::shared_ptr<test::MemoryGatewaySettings> settings = std::make_shared<test::MemoryGatewaySettings>();
  std::shared_ptr<test::ManualCommunicationState> communication = std::make_shared<test::ManualCommunicationState>();
  std::shared_ptr<test::FakeOsApi> os = std::make_shared<test::FakeOsApi>();
  Completer<std::optional<bool>> update;
  std::shared_ptr<DiscoverBleGatewayCubit> cubit;
  DiscoverBleGateways* screen = nullptr;
  std::unique_ptr<Host> host;
  int backs = 0;
  std::vector<std::shared_ptr<DeviceConnector>> handedOn;
};

TEST(DiscoverBleGateways, ListsTheMakersGatewaysAsTheSimulatedCentralSeesThem) {
  Discovery d;
  d.open();
  EXPECT_TRUE(d.cubit->state().isScanning);
  EXPECT_NE(d.screen->notFoundCard(), nullptr) << "nothing found yet";
  d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
  // A gateway seen before the screen opened is listed as well: the replayed result is kept.
  Discovery early;
  // The second fixture advertises before it opens, the reverse of the first, so the two orders are
  // covered side by side.
  early.gateways->advertiseGateway("gw-0", "LYRW-Early");
  early.open();
  EXPECT_EQ(early.names(), QStringList{"LYRW-Early"});
  // The phone offers one of the gateway services and still gets no card, so a matching service
  // alone does not make a gateway.
  d.gateways->central()->advertise({"phone", "Phone", {ble_plugin::BlePluginUuid::parse(ble::kGatewayServiceUuids[1])}, -40});
  d.gateways->advertiseGateway("gw-2", "LYRBN-Boiler room");
  Host::settle();
  EXPECT_EQ(d.names(), (QStringList{"LYRW-Plant 1", "LYRBN-Boiler room"}));
  EXPECT_EQ(d.screen->notFoundCard(), nullptr);
  for (auto* card : d.screen->cards()) EXPECT_TRUE(card->isEnabled());
}

// Connecting reads the converter's status over the radio: the window goes on while the answers
// come in, the card connecting, and the converter is held once they are all there.
TEST(DiscoverBleGateways, ConnectingReadsTheConverterWithoutHoldingTheWindow) {
  Discovery d;
  auto link = std::make_shared<SimulatedDeviceConnector>(nullptr, nullptr);
  // The manager gives out this very link, so the comparison further down checks identity and not
  // just that some connector arrived.
  d.gateways->holdToDevice("gw-1", [link] { return link; });
  d.open();
  d.gateways->advertiseGateway("gw-1", "LYRBN-Boiler room");
  Host::settle();
  // Starts the connection without waiting for its end, which leaves the test free to look at the
  // state in between. tapAndWait would only show the result.
  fireAndForget(d.cubit->connectToGateway("gw-1"));
  EXPECT_EQ(d.cubit->state().gatewayStatus, GatewayStatus::connecting);
  EXPECT_EQ(d.gateways->connectedGateway(), nullptr) << "the converter's answers are still on their way";
  EXPECT_TRUE(d.handedOn.empty());
  // Asserted, because the lines below use the link and the connected gateway and make no sense if
  // the wait ran out.
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return d.cubit->state().gatewayStatus == GatewayStatus::connected; }));
  ASSERT_EQ(d.handedOn.size(), 1u);
  EXPECT_EQ(d.handedOn.front(), link);
  EXPECT_EQ(d.gateways->connectedGateway()->id(), "gw-1");
}

TEST(DiscoverBleGateways, AGatewayMissingFromALaterResultLosesItsCard) {
  auto scripted = std::make_shared<ScriptedDiscovery>();
  Discovery d(scripted);
  d.open();
  scripted->publish({gw("a", "LYRW-A"), gw("b", "LYRW-B")});
  Host::settle();
  // The list is taken as the full truth and not merged into the earlier one: "a" is missing, so
  // its card goes, and the empty list below brings the not-found card back.
  scripted->publish({gw("b", "LYRW-B")});
  Host::settle();
  EXPECT_EQ(d.names(), QStringList{"LYRW-B"});
  scripted->publish({});
  Host::settle();
  EXPECT_NE(d.screen->notFoundCard(), nullptr);
}

// A tap that leads nowhere says why, each time, and lets the cards be tapped again: a converter
// that refuses the connection, and one with no device in its NFC field.
TEST(DiscoverBleGateways, AConnectionThatLeadsNowhereShowsItsToastEachTimeAndEnablesTheCardsAgain) {
  struct Case {
    const char* name;
    bool refuses;
    const char* title;
    const char* text;
  } cases[] = {{"refused", true, "Could not connect", "Please try again or use another converter."},
               {"no device in the field", false, "No field device detected", "Hold the converter up to the NFC interface again."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Discovery d;
    // The other row sets nothing up: its gateway accepts the connection, but it was never held to
    // a device, so the link reaches none.
    if (c.refuses) d.gateways->refuseConnections("gw-1");
    d.open();
    d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    Host::settle();
    ASSERT_EQ(d.screen->cards().size(), 1u);
    // The second attempt only gets its toast if the first one reset the state and freed the card.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      tapAndWait(d.screen->cards().front(), *d.cubit);
      ASSERT_NE(d.screen->toast(), nullptr);
      ASSERT_NE(d.screen->toast()->toast(), nullptr);
      EXPECT_EQ(d.screen->toast()->toast()->titleText()->text(), c.title);
      EXPECT_EQ(d.screen->toast()->toast()->contentText()->text(), c.text);
      // Taken away so that the next attempt has to raise its own toast and cannot pass on the one
      // left over.
      d.screen->toast()->remove();
      EXPECT_FALSE(d.gateways->connected()) << "the converter is let go";
      EXPECT_TRUE(d.handedOn.empty());
      EXPECT_EQ(d.cubit->state().gatewayStatus, GatewayStatus::unconnected);
      EXPECT_FALSE(d.cubit->state().selectedGateway);
      EXPECT_TRUE(d.screen->cards().front()->isEnabled());
    }
  }
}

// The stored "b" is not in the first list and joins in the second, which triggers exactly one
// attempt. An empty stored id counts like none, and an id that never shows up is never tried.
TEST(DiscoverBleGateways, TheStoredGatewayIsConnectedWhenTheListGrowsToIncludeIt) {
  struct Case {
    const char* stored;  // null: nothing stored
    bool connects;
  } cases[] = {{"b", true}, {"", false}, {nullptr, false}, {"elsewhere", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "<none>");
    auto scripted = std::make_shared<ScriptedDiscovery>();
    Discovery d(scripted);
    // The null row leaves the settings as they were made, which keeps "nothing stored" apart from
    // the stored empty string.
    if (c.stored) d.settings->stored = std::string(c.stored);
    d.open();
    scripted->publish({gw("a", "LYRW-A")});
    scripted->publish({gw("a", "LYRW-A"), gw("b", "LYRW-B")});
    Host::settle();
    EXPECT_EQ(d.gateways->connectionAttempts(), c.connects ? 1 : 0);
    EXPECT_FALSE(d.gateways->connected()) << "a gateway whose link reaches no device is let go";
    // The same two gateways in another order: the length stays at 2, so the count of attempts for
    // "b" stays at 1.
    scripted->publish({gw("b", "LYRW-B"), gw("a", "LYRW-A")});  // changed, not grown
    Host::settle();
    EXPECT_EQ(d.gateways->connectionAttempts(), c.connects ? 1 : 0);
  }
}

// A gateway held against a device stays connected once chosen: its link to the device is handed
// on, the scan stops and the cards wait.
TEST(DiscoverBleGateways, AConnectedGatewayHeldAgainstADeviceHandsItsLinkOn) {
  Discovery d;
  auto link = std::make_shared<SimulatedDeviceConnector>(nullptr, nullptr);
  // Only gw-2 gets a device. As it is advertised second, its card is the last one, and that is the
  // card tapped below.
  d.gateways->holdToDevice("gw-2", [link] { return link; });
  d.open();
  d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
  d.gateways->advertiseGateway("gw-2", "LYRBN-Boiler room");
  Host::settle();
  ASSERT_EQ(d.screen->cards().size(), 2u);
  tapAndWait(d.screen->cards().back(), *d.cubit);
  ASSERT_EQ(d.handedOn.size(), 1u);
  EXPECT_EQ(d.handedOn.front(), link);
  EXPECT_EQ(d.cubit->state().gatewayStatus, GatewayStatus::connected);
  EXPECT_FALSE(d.cubit->state().isScanning);
  ASSERT_TRUE(d.gateways->connected());
  EXPECT_EQ(d.gateways->connected()->id, "gw-2");
  ASSERT_EQ(d.screen->cards().size(), 2u);
  EXPECT_EQ(d.screen->cards().back()->status(), GatewayStatus::connected);
  // The card of gw-1 is disabled too, although it was never tapped: one connection locks the whole
  // list.
  for (auto* card : d.screen->cards()) EXPECT_FALSE(card->isEnabled());
}

// An outdated gateway offers its update only with more than a fifth of its battery; otherwise,
// and where the battery level is not known, the low-battery dialog stands in.
TEST(DiscoverBleGateways, AnOutdatedGatewayOffersTheUpdateOnlyAboveAFifthOfItsBattery) {
  // The rows at 21 and 20 pin the limit: 21 percent still offers the update, 20 does not. The
  // missing level is treated like a low one.
  struct Case {
    std::optional<int> battery;
    const char* title;
  } cases[] = {{80, "Firmware update required"},
               {21, "Firmware update required"},
               {20, "Battery level too low"},
               {std::nullopt, "Battery level too low"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.battery ? std::to_string(*c.battery) : "unknown");
    Discovery d;
    // Set before open, so the gateway already asks for the update when its card is tapped.
    d.gateways->requireFirmwareUpdate("gw-1", c.battery);
    d.open();
    d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    Host::settle();
    tapAndWait(d.screen->cards().front(), *d.cubit);
    EXPECT_EQ(d.dialogTitle(), c.title);
  }
}

TEST(DiscoverBleGateways, AcceptingTheUpdateOpensTheUpdateScreenAndAFinishedUpdateLetsTheGatewayGo) {
  Discovery d;
  d.gateways->requireFirmwareUpdate("gw-1", 80);
  d.open();
  d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
  Host::settle();
  tapAndWait(d.screen->cards().front(), *d.cubit);
  d.pressInDialog("Update");
  EXPECT_EQ(d.dialog(), nullptr);
  // The update screen is now waiting on the future, so everything up to the complete call
  // describes the state while the update runs.
  EXPECT_TRUE(d.cubit->state().startFirmwareUpdate);
  EXPECT_FALSE(d.cubit->state().isScanning) << "the scan stops while the update screen is open";
  EXPECT_EQ(d.settings->stored, std::optional<std::string>("")) << "an answer clears the stored gateway";
  d.update.complete(std::optional<bool>(true));
  // The waiting task resumes through the event loop, so the result is not there right after
  // complete. The return value can be ignored, since the next line makes the same check.
  halvex::test::processEventsUntil([&] { return !d.gateways->connected(); });
  EXPECT_FALSE(d.gateways->connected()) << "its link reaches no device";
  EXPECT_EQ(d.cubit->state().gatewayStatus, GatewayStatus::unconnected);
}

TEST(DiscoverBleGateways, BluetoothNotReadyEmptiesTheListAndItsDialogCanLeave) {
  Discovery d;
  d.open();
  d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
  Host::settle();
  // Arrives with a gateway already listed, so the empty list below comes from the status and not
  // from a scan that found nothing.
  d.os->ble.add(BleStatus::unsupported);
  Host::settle();
  EXPECT_FALSE(d.cubit->state().isScanning);
  EXPECT_TRUE(d.cubit->state().halvexGatewayList.empty());
  EXPECT_EQ(d.dialogTitle(), "Bluetooth disabled");
  d.pressInDialog("Cancel");
  // Cancel does two things: it leaves through the back hook and clears the popup flag, without
  // which the dialog would still be due.
  EXPECT_EQ(d.backs, 1);
  EXPECT_FALSE(d.cubit->state().showBleDisabledPopup);
  EXPECT_EQ(d.dialog(), nullptr);
}

TEST(DiscoverBleGateways, AGatewayNeedingAnUpdateRaisesTheLowBatteryDialogWhoseOkScansAgain) {
  Discovery d;
  // No battery level is given, which leads to the low-battery dialog and not to the update offer.
  d.gateways->requireFirmwareUpdate("gw-1");
  // Has to be stored before open, so that the advertised gateway is recognised without a tap.
  d.settings->stored = "gw-1";
  d.open();
  d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");  // connects on its own: it is the stored one
  halvex::test::processEventsUntil([&] { return d.dialog() != nullptr; });
  Host::settle();
  EXPECT_EQ(d.dialogTitle(), "Battery level too low");
  // The connection stays unfinished while the dialog waits for an answer, which is why the cards
  // are locked.
  EXPECT_EQ(d.cubit->state().gatewayStatus, GatewayStatus::connecting);
  for (auto* card : d.screen->cards()) EXPECT_FALSE(card->isEnabled());
  d.pressInDialog("OK");
  // Clearing the stored id matters because OK scans again: with "gw-1" still stored, the new scan
  // would connect to it by itself and bring the same dialog back.
  EXPECT_EQ(d.settings->stored, std::optional<std::string>(""));
  EXPECT_EQ(d.cubit->state().gatewayStatus, GatewayStatus::unconnected);
  EXPECT_TRUE(d.cubit->state().isScanning);
  EXPECT_FALSE(d.gateways->connected());
}

TEST(DiscoverBleGateways, AnUnfinishedUpdateWithBluetoothOffResetsAndShowsTheBluetoothDialog) {
  Discovery d;
  d.open();
  d.os->ble.add(BleStatus::ready);
  // Called directly, without a gateway or a dialog, since only the time during and after the
  // update matters here.
  d.cubit->onFirmwareUpdateStarted();
  Host::settle();
  EXPECT_FALSE(d.cubit->state().isScanning) << "the scan stops while the update screen is open";
  // The loss of Bluetooth falls into the running update. It is held back until the update screen
  // closes and is not forgotten.
  d.os->ble.add(BleStatus::poweredOff);
  Host::settle();
  EXPECT_FALSE(d.cubit->state().showBleDisabledPopup) << "no Bluetooth dialog over the update screen";
  // The false answer stands for an update that did not finish. Only now does the popup flag
  // appear, and startFirmwareUpdate is cleared with it.
  d.update.complete(std::optional<bool>(false));
  halvex::test::processEventsUntil([&] { return d.cubit->state().showBleDisabledPopup; });
  EXPECT_TRUE(d.cubit->state().showBleDisabledPopup);
  EXPECT_FALSE(d.cubit->state().startFirmwareUpdate);
}

// Communication blocked while a gateway is in work lets the gateway go and stops the scan; allowed
// again, the "Could not connect" toast shows once and the scan starts again. Without a gateway in
// work the scan only pauses, without a toast.
TEST(DiscoverBleGateways, BlockedCommunicationLetsTheGatewayGoAndTheToastShowsOnceWhenAllowedAgain) {
  // Names how far the gateway has come when the block arrives, which decides the set-up, the tap
  // and the expected number of toasts.
  enum class InWork { none, connecting, connected };
  struct Case {
    const char* name;
    InWork inWork;
    CommunicationState blocked;
  } cases[] = {{"no gateway in work", InWork::none, CommunicationState::blocked},
               {"connecting (its update dialog open)", InWork::connecting, CommunicationState::blocked},
               {"connected", InWork::connected, CommunicationState::blocked},
               {"connected, blocked after completion", InWork::connected, CommunicationState::blockedAfterCompletion}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Discovery d;
    // The required update keeps the connection at its dialog, so the state stays at connecting for
    // as long as the test needs it.
    if (c.inWork == InWork::connecting) d.gateways->requireFirmwareUpdate("gw-1");
    if (c.inWork == InWork::connected)
      d.gateways->holdToDevice("gw-1", [] { return std::make_shared<SimulatedDeviceConnector>(nullptr, nullptr); });
    d.open();
    int toasts = 0;
    // Adds 1 for every emitted state that carries the flag, so a toast flag sent out twice would
    // count as 2 and fail.
    auto counting = d.cubit->stream().listen([&toasts](const DiscoverBleGatewayState& s) { toasts += s.showConnectionErrorToast; });
    d.gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    Host::settle();
    ASSERT_EQ(d.screen->cards().size(), 1u);
    if (c.inWork != InWork::none) {
      tapAndWait(d.screen->cards().front(), *d.cubit);
      ASSERT_NE(d.cubit->state().gatewayStatus, GatewayStatus::unconnected);
      // Holds for the connecting row as well: the converter is already taken while its update
      // dialog is open, so there is something to let go in both cases.
      ASSERT_TRUE(d.gateways->connected());
    }
    // Taken before the block, so that a higher number afterwards proves a new scan and not merely
    // a scanning flag that is set again.
    const int scans = d.gateways->central()->scansStarted();

    d.communication->set(c.blocked);
    Host::settle();
    EXPECT_FALSE(d.gateways->connected());
    EXPECT_EQ(d.cubit->state().gatewayStatus, GatewayStatus::unconnected);
    EXPECT_FALSE(d.cubit->state().isScanning);
    EXPECT_EQ(toasts, 0) << "no toast while communication is blocked";

    d.communication->set(CommunicationState::allowed);
    Host::settle();
    // The toast is owed only if the block interrupted a gateway. With none in work the count stays
    // at 0 and the toast checks below are skipped.
    const int expectedToasts = c.inWork == InWork::none ? 0 : 1;
    EXPECT_EQ(toasts, expectedToasts);
    if (expectedToasts == 1) {
      ASSERT_NE(d.screen->toast(), nullptr);
      ASSERT_NE(d.screen->toast()->toast(), nullptr);
      EXPECT_EQ(d.screen->toast()->toast()->titleText()->text(), "Could not connect");
    }
    EXPECT_TRUE(d.cubit->state().isScanning);
    EXPECT_GT(d.gateways->central()->scansStarted(), scans) << "the scan starts again";
    EXPECT_EQ(d.names(), QStringList{"LYRW-Plant 1"}) << "the restarted scan lists the gateway again";

    // A second block with nothing in work shows no further toast.
    d.communication->set(c.blocked);
    Host::settle();
    d.communication->set(CommunicationState::allowed);
    Host::settle();
    // The total is compared, not a fresh count: a row that showed its toast stays at 1, because
    // the first block already let its gateway go.
    EXPECT_EQ(toasts, expectedToasts);
    EXPECT_TRUE(d.cubit->state().isScanning);
    // The listener writes to toasts, a local that ends before d and its cubit do, so it is cut off
    // before the scope closes.
    counting.cancel();
  }
}

}  // namespace
}  // namespace halvex::ui
