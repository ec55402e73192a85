#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class AccountRoad : public DriveRoad {};

// Sign in from the settings with the fake cloud's user, then sign out again.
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
}

DRIVE_AT_EVERY_SIZE(AccountRoad);

}  // namespace
}  // namespace halvex::drive
