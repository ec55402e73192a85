/*
 * Checks which asset a gateway situation resolves to and how a vector picture is sized. The table
 * test feeds the resolver from a fake manager: each case changes the held gateway, drains the
 * event loop and then asks for the asset. A given kind wins over the type of the held gateway, and
 * with neither the Halvex link's picture is the answer.
 */
#include <gtest/gtest.h>

#include "support/event_loop.h"
#include "ui/common/ble_gateway_image_resolver.h"
#include "ui/nfc/workflow_images.h"

namespace halvex::ui {
namespace {

// A manager that holds the gateway the test connects.
class HeldGateway final : public ble::BleGatewayManager {
public:
  Stream<std::vector<ble::HalvexGateway>> startDiscovery() override { return {}; }
  void stopDiscovery() override {}
  QCoro::Task<std::shared_ptr<ble::BleGateway>> connectToBleGateway(std::string) override {
    co_return std::shared_ptr<ble::BleGateway>();
  }
  void disconnectFromGateway() override { connected.add(std::nullopt); }
  Stream<std::optional<ble::HalvexGateway>> bleGatewayStream() const override { return connected.stream(); }
  Stream<ble::DeviceConnectionState> deviceConnectionStates() const override { return {}; }
  // Starts with no gateway. The test adds to it and bleGatewayStream hands out its stream, so this
  // is the one place where the held gateway changes.
  BehaviorSubject<std::optional<ble::HalvexGateway>> connected{std::nullopt};
};

TEST(BleGatewayImageResolverTest, TheGivenKindElseTheHeldGatewaysElseTheMakersLink) {
  auto gateways = std::make_shared<HeldGateway>();
  BleGatewayImageResolver resolver(gateways);
  using S = BleGatewaySituation;
  using K = BleGatewayKind;
  struct Case {
    std::optional<ble::BleGatewayType> held;
    std::optional<K> given;
    S situation;
    std::string asset;
  };
  // The fourth case gives a kind other than the held one and the sixth gives a kind with nothing
  // held, so looking at only one of the two sources would fail the table.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, S::onNfcTag, "assets/images/lyr-wireless-nfc-on-tag.svg"},
      {ble::BleGatewayType::lyrBtNfc, std::nullopt, S::onNfcTag, "assets/images/lyr-bt-nfc-on-nfc-tag.svg"},
      {ble::BleGatewayType::lyrBtNfc, std::nullopt, S::switchOn, "assets/images/lyr-bt-nfc.png"},
      {ble::BleGatewayType::lyrBtNfc, K::halvexLink, S::switchOn, "assets/images/lyr-wireless-switch-on.svg"},
      {ble::BleGatewayType::halvexLink, std::nullopt, S::withBluetoothLogo, "assets/images/lyr-wireless-bluetooth-logo.svg"},
      {std::nullopt, K::lyrBtNfc, S::withBluetoothLogo, "assets/images/lyr-bt-nfc.png"},
  };
  for (const auto& c : cases) {
    // Both branches add to the same subject, so a case without a gateway also clears the one left
    // by the case before it.
    if (c.held) gateways->connected.add(ble::HalvexGateway{"g1", "Gateway", c.held});
    else gateways->disconnectFromGateway();
    test::drainEvents();
    EXPECT_EQ(resolver.imageAsset(c.situation, c.given), c.asset);
  }
}

TEST(BleGatewayImageResolverTest, AVectorPictureIsDrawnAtTheAskedWidthInItsProportions) {
  // With no manager and no kind the choice falls to the link's picture, an SVG for switchOn in the
  // table above, which the casts to SvgPicture need.
  BleGatewayImageResolver resolver(nullptr);
  std::unique_ptr<QWidget> own(resolver.getBleGatewayImage(BleGatewaySituation::switchOn));
  std::unique_ptr<QWidget> scaled(resolver.getBleGatewayImage(BleGatewaySituation::switchOn, std::nullopt, 200.0));
  auto* ownPicture = dynamic_cast<SvgPicture*>(own.get());
  auto* scaledPicture = dynamic_cast<SvgPicture*>(scaled.get());
  ASSERT_TRUE(ownPicture && scaledPicture);
  ASSERT_TRUE(ownPicture->picture().isValid());
  const QSize natural = ownPicture->sizeHint();
  ASSERT_GT(natural.width(), 0);
  EXPECT_EQ(scaledPicture->sizeHint().width(), 200);
  // The height follows the width: a natural 100 x 50 would become 200 x 100. The tolerance of 1
  // leaves room for rounding to whole pixels.
  EXPECT_NEAR(scaledPicture->sizeHint().height(), 200.0 * natural.height() / natural.width(), 1.0);
}

}  // namespace
}  // namespace halvex::ui
