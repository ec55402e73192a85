#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class AccountRoad : public DriveRoad {};

// Sign in from the settings with the fake cloud's user, then sign out again; and once more while
// the cloud cannot be told.
TEST_P(AccountRoad, SignInSignOut) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  user->expectUnclipped(user->scrollTo("You are logged in as:"));
  user->expectUnclipped(user->scrollTo(DriveProgram::kUserEmail));
  EXPECT_FALSE(program->cloud().requests("POST", ".*token.*").empty()) << "no token request reached the cloud";
  user->click(user->scrollTo("Log out"));
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after \"Log out\"");
  user->snap("signed_out");
  EXPECT_FALSE(user->find(DriveProgram::kUserEmail).has_value());

  // Again with the cloud down at the sign-out: signed out here all the same, and told so.
  signIn();
  program->cloud().fail("POST", "/oauth/revoke", fake_cloud::Failure::withStatus(503).always());
  user->click(user->scrollTo("Log out"));
  const Spot told = user->waitFor("Logged out on this computer", 20s);
  user->snap("signed_out_cloud_down");
  user->expectUnclipped(told);
  EXPECT_TRUE(user->findContaining("could not be told of the logout").has_value());
  EXPECT_FALSE(user->find("Logout failed, please try again later.").has_value());
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after \"Log out\" with the cloud down");
}

// The account deleted: the user is signed out, and the deletion page either opens or the user is
// told what is missing to open it and its address.
TEST_P(AccountRoad, DeleteAccount) {
  acceptLicenceAgreement();
  openTab("Settings");
  signIn();
  user->click(user->scrollTo("Delete account"));
  user->expectUnclipped(user->waitFor("Delete your account?", 20s));
  user->snap("delete_question");
  user->click("Delete");
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after deleting the account");
  const bool told = user->waitUntil([this] { return user->find("Nothing installed to open this").has_value(); }, 10s);
  if (!told) {
    EXPECT_NE(program->launched().find("delete"), std::string::npos) << "the deletion page neither opened nor was the user told";
    return;
  }
  const Spot address = user->waitForContaining("The address is http");
  user->expectUnclipped(address);
  user->snap("deletion_page_not_opened");
  user->click("OK");
  if (!user->waitGone("Nothing installed to open this")) user->stop("the message stays after \"OK\"");
  user->snap("deleted");
}

DRIVE_AT_EVERY_SIZE(AccountRoad);

}  // namespace
}  // namespace halvex::drive
