/*
 * Follows a logout from the button on the account card to the sign-in state, the report queue and
 * the texts left on screen. SetUp() signs in and waits until the cubit says so before it builds
 * the card, so the tests start with a signed-in user. With reports queued, the press opens a
 * dialog and the logout waits for the answer; with none it runs at once. The sign-in state and the
 * queue are awaited separately, as one may change before the other.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QtTest/QTest>

#include "../authentication/authentication_fixture.h"
#include "../common/screen_test_support.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "ui/settings/account_cards.h"

namespace halvex::test {
namespace {

// The account card on the real sign-in state, signed in at the fake cloud with queued reports.
class UserAccountCardTest : public AuthenticationFixture {
protected:
  void SetUp() override {
    signIn();
    cubit = std::make_shared<ui::AuthenticationCubit>(authentication(), remoteLogoutListener(), reports());
    ASSERT_TRUE(processEventsUntil([&] { return cubit->state().isAuthenticated; }));
    card = new ui::UserAccountCard(ui_library::Theme::light(), englishTexts(), cubit,
                                   [] { return new QLabel("sign in"); }, &window);
    window.resize(900, 700);
    card->resize(window.size());
    window.show();
    drainEvents();
  }
  void TearDown() override {
    // gtest runs TearDown() even when an assertion in SetUp() failed; card is then still null and
    // the delete does nothing.
    delete card;
    cubit->close();
  }
  int queued() { return runTask(reports()->countUnsentMidReportJobs(user.id)); }
  void pressLogout() {
    QTest::mouseClick(card->logoutButton(), Qt::LeftButton);
    // The flag is also clear while the dialog waits for an answer, so this returns in both cases,
    // and callers tell them apart with shownDialog().
    ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isLogoutRequestBeingProcessed; }));
    drainEvents();
  }

  std::shared_ptr<ui::AuthenticationCubit> cubit;
  QWidget window;
  ui::UserAccountCard* card = nullptr;
};

TEST_F(UserAccountCardTest, SigningOutWithThreeQueuedReportsAsksFirstAndCancelKeepsThem) {
  queueReports(3);
  EXPECT_TRUE(shownTexts(&window).contains(QString::fromStdString(user.email)));
  pressLogout();
  ASSERT_NE(shownDialog(window), nullptr);
  EXPECT_TRUE(shownTexts(&window).contains("Log out?"));
  EXPECT_TRUE(shownTexts(&window).contains("3 pending reports in the outbox will be deleted."));
  press(window, "Cancel");
  EXPECT_EQ(shownDialog(window), nullptr);
  EXPECT_TRUE(cubit->state().isAuthenticated);
  EXPECT_EQ(queued(), 3);

  pressLogout();
  ASSERT_NE(shownDialog(window), nullptr);
  // Looking only inside the dialog keeps a button with the same text on the card behind it from
  // being pressed.
  press(*shownDialog(window), "Log out");
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isAuthenticated; }));
  ASSERT_TRUE(processEventsUntil([&] { return queued() == 0; }));
  EXPECT_TRUE(shownTexts(&window).isEmpty() || !shownTexts(&window).contains(QString::fromStdString(user.email)));
}

TEST_F(UserAccountCardTest, WithoutQueuedReportsLogOutSignsOutAtOnce) {
  pressLogout();
  EXPECT_EQ(shownDialog(window), nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isAuthenticated; }));
}

// The cloud cannot be told (its revocation fails): the user is signed out here all the same and
// the queued report is gone, and the card says just that, not that the logout failed.
TEST_F(UserAccountCardTest, ACloudThatCannotBeToldStillLeavesTheUserSignedOutHereAndSaysSo) {
  queueReports(1);
  // always() makes each attempt fail, so a repeated request cannot succeed and hide the case under
  // test.
  cloud.fail("POST", "/oauth/revoke", fake_cloud::Failure::withStatus(503).always());
  pressLogout();
  ASSERT_NE(shownDialog(window), nullptr);
  press(*shownDialog(window), "Log out");
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isAuthenticated; }));
  ASSERT_TRUE(processEventsUntil([&] { return queued() == 0; }));
  ASSERT_TRUE(processEventsUntil([&] { return shownTexts(&window).contains("Logged out on this computer"); }))
      << shownTexts(&window).join(" | ").toStdString();
  EXPECT_TRUE(shownTexts(&window).contains(
      "The Halvex Cloud could not be told of the logout, so the sign-in stays valid there until it expires."));
  EXPECT_FALSE(shownTexts(&window).contains("Logout failed, please try again later."));
}

}  // namespace
}  // namespace halvex::test
