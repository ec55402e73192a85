/*
 * Checks the converter card of the settings tab and the converter settings page against a
 * simulated link and an in-memory store. The Settings fixture advertises a gateway and starts
 * discovery, while connecting, storing and opening are left to each test, because what is
 * connected or stored at opening decides what the page shows. Losing or releasing the converter
 * travels from the link to the widgets through the event loop, so the tests settle before they
 * look. The last two tests cover how many bytes remain for a converter's display name.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest/QTest>

#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "ui/ble/ble_gateway_settings.h"
#include "ui/ble/ble_gateway_settings_card.h"
#include "support/event_loop.h"
#include "ui/ble/ble_test_support.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;

// Works in two stages: construction prepares the link, and open() builds the cubit, the page and
// its window. Connect a converter and fill the store before open(), or the page starts without
// them.
struct Settings {
  Settings() {
    gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    discovery = gateways->startDiscovery().listen([](const std::vector<ble::HalvexGateway>&) {});
  }
  void open() {
    cubit = BleGatewaySettingsCubit::create(gateways, settings);
    screen = new BleGatewaySettings(test::theme(), english(), cubit, [this] { ++closes; });
    // Building the host also shows the page and settles, so a page that closes at once has already
    // counted its close when open() returns.
    host = std::make_unique<Host>(screen, 800, 700);
  }
  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  std::shared_ptr<test::MemoryGatewaySettings> settings = std::make_shared<test::MemoryGatewaySettings>();
  std::shared_ptr<BleGatewaySettingsCubit> cubit;
  BleGatewaySettings* screen = nullptr;
  std::unique_ptr<Host> host;
  // A counter instead of a flag, so that closing twice is noticed.
  int closes = 0;
  Subscription discovery;
};

// The settings tab's converter card follows the connected converter: none, no space; a
// converter, its name leading to the settings page; another one, its name.
TEST(BleGatewaySettingsCard, ShowsTheConnectedConverterAndLeadsToItsSettings) {
  Settings s;
  s.gateways->advertiseGateway("gw-2", "LYRBN-Boiler room");
  int opened = 0;
  auto* card = new BleGatewaySettingsCard(test::theme(), english(), s.gateways, [&opened] { ++opened; });
  Host host(card, 600, 300);
  // Hidden although the host has shown its window: without a converter the card hides itself and
  // has no row.
  EXPECT_FALSE(card->isVisible());
  EXPECT_EQ(card->row(), nullptr);

  halvex::test::runTask(s.gateways->connectToBleGateway("gw-1"));
  Host::settle();
  ASSERT_TRUE(card->isVisible());
  ASSERT_NE(card->row(), nullptr);
  EXPECT_EQ(card->row()->titleText()->text(), "LYRW-Plant 1");
  QTest::mouseClick(card->row(), Qt::LeftButton);
  EXPECT_EQ(opened, 1);

  s.gateways->loseGateway();
  Host::settle();
  EXPECT_FALSE(card->isVisible());
  // The card outlives the loss, and the same instance has to come back with the second converter's
  // name.
  halvex::test::runTask(s.gateways->connectToBleGateway("gw-2"));
  Host::settle();
  ASSERT_NE(card->row(), nullptr);
  EXPECT_EQ(card->row()->titleText()->text(), "LYRBN-Boiler room");
}

TEST(BleGatewaySettings, WithoutAConnectedConverterTheScreenClosesAtOnce) {
  Settings s;
  s.open();
  EXPECT_EQ(s.closes, 1);
  EXPECT_TRUE(s.cubit->state().isBleGatewayDisconnected);
}

TEST(BleGatewaySettings, TheCardFollowsTheConnectedConverterAndItsStoredAutoConnection) {
  struct Case {
    const char* stored;  // null: nothing stored
    bool on;
  } cases[] = {{nullptr, true}, {"gw-1", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "<none>");
    Settings s;
    // A null entry leaves the store untouched, which differs from storing a value. With nothing
    // stored, or with the connected converter's own id, the switch is on.
    if (c.stored) s.settings->stored = std::string(c.stored);
    halvex::test::runTask(s.gateways->connectToBleGateway("gw-1"));
    s.open();
    EXPECT_EQ(s.closes, 0);
    EXPECT_EQ(s.screen->nameRow(), nullptr) << "the link reports no name";
    ASSERT_NE(s.screen->firmwareRow(), nullptr);
    EXPECT_EQ(s.screen->firmwareRow()->trailingText()->text(), "");
    ASSERT_NE(s.screen->autoConnectSwitch(), nullptr);
    EXPECT_EQ(s.screen->autoConnectSwitch()->value(), c.on);
  }
}

TEST(BleGatewaySettings, DisconnectingClosesTheScreenOnceTheLinkReportsNoConverter) {
  Settings s;
  halvex::test::runTask(s.gateways->connectToBleGateway("gw-1"));
  s.open();
  QTest::mouseClick(s.screen->disconnectButton(), Qt::LeftButton);
  Host::settle();
  EXPECT_FALSE(s.gateways->connected());
  EXPECT_EQ(s.closes, 1);
  // A converter lost while the screen is open closes it the same way.
  Settings lost;
  halvex::test::runTask(lost.gateways->connectToBleGateway("gw-1"));
  lost.open();
  lost.gateways->loseGateway();
  Host::settle();
  EXPECT_EQ(lost.closes, 1);
}

TEST(BleGatewaySettings, ANameIsCutToTheConvertersUtf8Limit) {
  Settings s;
  halvex::test::runTask(s.gateways->connectToBleGateway("gw-1"));
  s.open();
  EXPECT_EQ(s.cubit->state().displayNameMaxLength, 28 - 5) << "28 bytes less \"LYRW-\"";
  // A link that reports the name shows the row; its field counts bytes, not characters.
  auto named = s.cubit->state();
  // The simulated link gives no name, so a copy of the state is altered and emitted by hand to
  // bring up the name row, with a limit small enough to reach by typing.
  named.name = "Plant 1";
  named.displayNameMaxLength = 6;
  s.cubit->emitState(named);
  Host::settle();
  ASSERT_NE(s.screen->nameRow(), nullptr);
  // The cast is unchecked and relies on nameField() being a TextInputField.
  auto* field = static_cast<ui_library::TextInputField*>(s.screen->nameField());
  field->lineEdit()->setFocus();
  // With a limit of 6, Z takes 1 byte, ü 2, and r, i and c 1 each, which makes 6; the h would be
  // the seventh and is refused. Counting characters would have let all six in.
  for (const QChar ch : QString::fromUtf8("Zürich")) {  // ü takes two bytes
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(field->lineEdit(), &key);
  }
  EXPECT_EQ(field->text(), QString::fromUtf8("Züric"));
}

// The limit is 28 bytes less the prefix: "LYRW-" takes 5 and leaves 23, "LYRBN-" takes 6 and
// leaves 22. Without the dash "LYRW" takes 4 and leaves 24, and a name with no known prefix keeps
// all 28.
TEST(BleGatewaySettings, DisplayNameLimitsLeaveTheNamePrefixOut) {
  struct Case {
    const char* name;
    int limit;
  } cases[] = {{"LYRW-Plant 1", 23}, {"LYRBN-Boiler", 22}, {"LYRWPlant", 24}, {"Other", 28}};
  for (const auto& c : cases) {
    EXPECT_EQ(displayNameMaxLengthOf({"id", c.name, std::nullopt}), c.limit) << c.name;
  }
}

}  // namespace
}  // namespace halvex::ui
