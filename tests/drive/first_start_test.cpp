#include "drive/drive_road.h"
#include "ui/common/exit_app.h"

namespace halvex::drive {
namespace {

// The program opens its window as it would on the user's screen: the road sets no size.
class FirstStartRoad : public DriveRoad {
protected:
  std::optional<QSize> startSize() const override { return std::nullopt; }

  // A dialog with its title on wide windows, a page of its own below 481 px; both with their
  // two answers.
  void expectAgreementShown() {
    if (GetParam().width >= 481) user->expectUnclipped(user->waitFor("End User License Agreement"));
    user->expectUnclipped(user->waitFor("Accept"));
    user->expectUnclipped(user->waitFor("Decline"));
  }
};

// A fresh home: the licence agreement asks first, with both its answers in full. "Decline" asks
// again and "No" leaves the agreement; "Accept" leads to the home tab with its connection choice.
TEST_P(FirstStartRoad, FirstStart) {
  user->snap("started");
  expectWindowOnScreen();
  expectAgreementShown();
  user->click("Decline");
  user->waitFor("Are you sure you want to decline?");
  user->snap("decline_question");
  user->click("No");
  ASSERT_TRUE(user->waitGone("Are you sure you want to decline?"));
  acceptLicenceAgreement();
  user->expectUnclipped(user->waitFor("How do you want to connect to your device?"));
  user->expectCardsLaidOut();
  expectWindowOnScreen();
}

// Declining for good ends the program with exit code 0 (recorded here instead).
TEST_P(FirstStartRoad, FirstStartDeclined) {
  // Kept for the rest of the process: a later exit must not end the test as if it had passed.
  static bool exited = false;
  ui::setExitAppHandler([] { exited = true; });
  expectAgreementShown();
  user->snap("licence_agreement");
  user->click("Decline");
  user->click("Yes");
  EXPECT_TRUE(user->waitUntil([] { return exited; }, 10s)) << "the program goes on after declining";
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(FirstStartRoad);

}  // namespace
}  // namespace halvex::drive
