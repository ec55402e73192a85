#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class AccountRoad : public DriveRoad {};

// Sign in from the settings with the fake cloud's user, then sign out again.
TEST_P(AccountRoad, SignInSignOut) {
  // The sign-in page shows "Username", but the field labels are drawn by a widget the finder does
  // not read yet, so the road stops there; it runs again once the finder reads them.
  GTEST_SKIP() << "the finder does not read the sign-in form's field labels yet";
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
