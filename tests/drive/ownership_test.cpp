#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

constexpr const char* kButton = "Digital ownership";
constexpr const char* kColleagueTyped = "Colleague@Example.com";
constexpr const char* kRefused = "Cannot complete workflow.";

// Digital ownership of the heat meter on the bus (its NFC identity is on the bus too), signed in
// as the installer: the meter taken over, then handed over to the colleague, who accepts it in the
// cloud and protects it; the installer's next try is refused. The fake cloud's record says who
// owns the meter after each step; the feeds of both users tell of the hand-over.
class OwnershipRoad : public DriveRoad {
protected:
  std::optional<fake_cloud::FakeDevice> meter() { return program->cloud().deviceWithSerialNumber(kHeatMeter.serial); }
  // From the device view: the feature button, up to the form or the refusal.
  void openOwnership(const QString& expected) {
    user->click(user->scrollTo(kButton));
    user->expectUnclipped(user->waitForContaining(expected, 20s));
  }
  // The completed screen: its message, then "Finish" back to the device view.
  void finishWith(const QString& message, const std::string& picture) {
    const bool completed = user->waitUntil(
        [this] { return user->find("Workflow completed") || user->findContaining(kRefused); }, 60s);
    user->snap(picture);
    if (!completed || !user->find("Workflow completed")) user->stop("the ownership change failed");
    user->expectUnclipped(user->waitFor(message));
    user->click("Finish");
    if (!user->waitGone("Workflow completed")) user->stop("the dialog stays after \"Finish\"");
    user->waitFor("Device parameters");
  }
  // The feed tab, fetched again, shows the cards; then back to the device view.
  void expectFeed(const std::vector<QString>& cards, const std::string& picture) {
    openTab("Feed");
    user->clickIcon("refreshButton");
    for (const auto& card : cards) user->expectUnclipped(user->waitForContaining(card, 20s));
    user->snap(picture);
    user->expectCardsLaidOut();
    openTab("Home");
  }
};

TEST_P(OwnershipRoad, TakeOverHandOverAndRefusal) {
  program->cloud().addUser(fake_cloud::FakeUser::demoColleague());
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  openTab("Home");
  readFromHub(kHeatMeter);

  // Nobody owns the meter yet: both options and the data option.
  openOwnership("Claim/Transfer device");
  user->expectUnclipped(user->waitFor("Make myself the owner"));
  user->expectUnclipped(user->waitFor("Transfer with data"));
  user->snap("claim_or_transfer");
  user->expectCardsLaidOut(user->topLayer());
  user->click("Make myself the owner");
  user->click("Continue");
  finishWith("Device was successfully assigned to your account or group.", "taken_over");
  ASSERT_TRUE(meter().has_value()) << "the cloud does not know the meter";
  EXPECT_EQ(meter()->ownerId, "user-1") << "the installer does not own the meter";

  // The installer's own meter: only the hand-over.
  openOwnership("Transfer device");
  EXPECT_FALSE(user->find("Make myself the owner").has_value()) << "the owner is offered to claim the meter";
  user->fillIn("Make this person or group the owner", kColleagueTyped);
  user->waitFor(kColleagueTyped);
  user->snap("hand_over_to_colleague");
  user->click("Continue");
  finishWith("The device transfer to \"colleague@example.com\" has been initiated. The new owner must accept the incoming transfer.",
             "handed_over");
  const auto transfers = program->cloud().transfers();
  ASSERT_EQ(transfers.size(), 1u) << "one transfer requested";
  EXPECT_EQ(transfers[0].receiver, "user-2");
  EXPECT_FALSE(transfers[0].withData);
  EXPECT_EQ(transfers[0].state, "PENDING");
  EXPECT_EQ(meter()->ownerId, "user-1") << "the meter changed owner before the colleague accepted";
  const QString initiated = QString(kHeatMeter.serial) + " was transferred to colleague@example.com by installer@example.com.";
  expectFeed({initiated}, "installer_feed_initiated");
  user->waitFor("Device parameters");

  // The colleague accepts in the cloud and protects the meter: the installer cannot take it back.
  ASSERT_TRUE(program->cloud().acceptTransfer(transfers[0].id));
  program->cloud().setClaimingProtection(meter()->deviceId, true);
  const size_t claims = program->cloud().requests("POST", "/api/v3/devices").size();
  openOwnership(kRefused);
  user->expectUnclipped(user->waitForContaining("Claiming protection is active on the device. Try contacting the device owner."));
  user->snap("refused");
  user->clickIcon("modalBackButton");
  if (!user->waitUntil([this] { return !user->findContaining(kRefused); })) user->stop("the refusal stays after the back arrow");
  user->waitFor("Device parameters");
  user->snap("back_in_device_view");
  EXPECT_EQ(meter()->ownerId, "user-2") << "the refused installer changed the owner";
  EXPECT_EQ(program->cloud().requests("POST", "/api/v3/devices").size(), claims) << "a refused user claimed the meter";
  EXPECT_TRUE(program->cloud().requests("POST", "/device-api/devices/.*/claimingClearance").size() == 1u)
      << "a clearance was asked for the protected meter";

  // The acceptance in both feeds, above the transfer: the installer's, then the colleague's.
  const QString accepted =
      QString(kHeatMeter.serial) + " was successfully transferred from installer@example.com to colleague@example.com.";
  expectFeed({accepted, initiated}, "installer_feed_accepted");
  openTab("Settings");
  user->click(user->scrollTo("Log out"));
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after \"Log out\"");
  signIn(QString::fromStdString(fake_cloud::FakeUser::demoColleague().email));
  expectFeed({accepted, initiated}, "colleague_feed");
}

DRIVE_AT_EVERY_SIZE(OwnershipRoad);

}  // namespace
}  // namespace halvex::drive
