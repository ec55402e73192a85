/*
 * Checks when the settings card of a USB gateway shows and hides. Two sources drive it through one
 * cubit: the handler of a simulated connection, and plug and unplug notices. showCard() joins
 * these and puts the card into a shown page, and a test may open the gateway before or after that
 * call. Events are drained before visibility is read.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QtTest/QTest>

#include "../connect/usb_fixture.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/settings/usb_gateway_settings_card.h"

namespace halvex::test {
namespace {

// The settings card of the open USB gateway, on a simulated line that the native library lists.
class UsbGatewaySettingsCardTest : public ::testing::Test {
protected:
  ui::UsbGatewaySettingsCard* showCard() {
    cubit = std::make_shared<ui::UsbGatewaySettingsCardCubit>(sim.handler, gateways);
    // In a column of a shown page, as on the settings screen: the card decides its own visibility.
    auto* page = sim.show(new QWidget);
    auto* column = new QVBoxLayout(page);
    auto* card = new ui::UsbGatewaySettingsCard(ui_library::Theme::light(), englishTexts(), cubit, [this] { ++opened; });
    column->addWidget(card);
    drainEvents();
    return card;
  }
  QString shownName(ui::UsbGatewaySettingsCard* card) {
    // A missing row or title gives an empty string, so a name check fails as a comparison instead
    // of dereferencing null.
    return card->row() && card->row()->titleText() ? card->row()->titleText()->text() : QString();
  }

  UsbOnSimulator sim;
  std::shared_ptr<ReportedGateways> gateways = std::make_shared<ReportedGateways>();
  std::shared_ptr<ui::UsbGatewaySettingsCardCubit> cubit;
  int opened = 0;
};

TEST_F(UsbGatewaySettingsCardTest, AppearsWithTheOpenedGatewayAndLeadsToItsPage) {
  auto* card = showCard();
  EXPECT_FALSE(card->isVisibleTo(&sim.window)) << "no gateway open: no space taken";
  ASSERT_NE(sim.openGateway(), nullptr);
  drainEvents();
  ASSERT_TRUE(card->isVisibleTo(&sim.window));
  EXPECT_EQ(shownName(card), "Halvex YKN (sim)");
  QTest::mouseClick(card->row(), Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  // Deleting a child widget takes it out of its parent, so the page does not delete it again. It
  // goes while the counter its callback refers to still exists.
  delete card;
}

TEST_F(UsbGatewaySettingsCardTest, HidesWhenItsGatewayIsUnpluggedButNotForAnotherOne) {
  ASSERT_NE(sim.openGateway(), nullptr);
  auto* card = showCard();
  ASSERT_TRUE(card->isVisibleTo(&sim.window)) << "a gateway open before the card was made";
  // Only the path of the open gateway counts: this notice must leave the card shown, the one for
  // slavePath() must hide it.
  gateways->unplug("/dev/some-other-gateway");
  drainEvents();
  EXPECT_TRUE(card->isVisibleTo(&sim.window));
  gateways->unplug(sim.bus.slavePath());
  drainEvents();
  EXPECT_FALSE(card->isVisibleTo(&sim.window));
  delete card;
}

TEST_F(UsbGatewaySettingsCardTest, HidesWhenTheConnectionIsClosedOrSwitched) {
  ASSERT_NE(sim.openGateway(), nullptr);
  auto* card = showCard();
  runTask(sim.handler->close());
  drainEvents();
  EXPECT_FALSE(cubit->state().isUsbGatewayConnected);
  EXPECT_FALSE(card->isVisibleTo(&sim.window));

  // The same card must come back after a close, which also gives the switch below an open gateway
  // to end.
  ASSERT_NE(sim.openGateway(), nullptr);
  drainEvents();
  ASSERT_TRUE(card->isVisibleTo(&sim.window));
  runTask(sim.handler->switchGateway());
  gateways->plug("/dev/another-gateway");  // any notice after the switch: none is selected any more
  drainEvents();
  EXPECT_FALSE(card->isVisibleTo(&sim.window));
  delete card;
}

}  // namespace
}  // namespace halvex::test
