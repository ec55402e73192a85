/*
 * Checks the authentication cubit against the fake cloud and a real report outbox: sign-out with
 * and without queued reports, a count that fails, a logout started by the cloud, and the text of
 * the state. The fixture signs in, builds the cubit and records the states it emits, since signals
 * such as the logout question are already reset in the current state when a test looks at it. The
 * last two tests fill in a state by hand and leave the cubit alone.
 */
#include <gtest/gtest.h>

#include "authentication_fixture.h"
#include "ui/authentication/authentication_cubit.h"

namespace halvex::test {
namespace {

using ui::AuthenticationState;

class AuthenticationCubitTest : public AuthenticationFixture {
protected:
  // Signing in comes first because useReports waits for the cubit to report an authenticated user,
  // and without a session that wait would fail.
  void SetUp() override {
    signIn();
    useReports(reports());
  }
  // The recording stops before the cubit closes, so nothing is written to `states` during the
  // closing. The null check covers a set-up that ended before a cubit was made.
  void TearDown() override {
    states_.cancel();
    if (cubit) cubit->close();
  }
  // Replaces the cubit by one on the given outbox; a test may call it again after SetUp. The old
  // subscription and cubit are ended first and the list is emptied, so `states` holds only what
  // the new cubit emits. The cubit learns of the signed-in user with a delay, hence the wait at
  // the end.
  void useReports(std::shared_ptr<report::ReportService> outbox) {
    states_.cancel();
    if (cubit) cubit->close();
    cubit = std::make_shared<ui::AuthenticationCubit>(authentication(), remoteLogoutListener(), std::move(outbox));
    states.clear();
    states_ = cubit->stream().listen([this](const AuthenticationState& s) { states.push_back(s); });
    ASSERT_TRUE(processEventsUntil([&] { return cubit->state().isAuthenticated; }));
  }
  // Looks through the states recorded since the last useReports, which also finds a flag that was
  // set in one state and cleared in the next.
  bool sawState(const std::function<bool(const AuthenticationState&)>& match) const {
    return std::any_of(states.begin(), states.end(), match);
  }
  // Counts through the registered outbox, not the one handed to the cubit, so it still works when
  // the cubit's own count fails.
  int queued() { return runTask(reports()->countUnsentMidReportJobs(user.id)); }

  std::shared_ptr<ui::AuthenticationCubit> cubit;
  std::vector<AuthenticationState> states;

private:
  Subscription states_;
};

TEST_F(AuthenticationCubitTest, SignOutWithThreeQueuedReportsAsksFirstAndDeletesOnlyAfterTheAnswer) {
  queueReports(3);
  runTask(cubit->onLogoutButtonPressed());
  // The question and the number must be in the same state, because the dialog that shows the
  // number is opened by that one signal.
  EXPECT_TRUE(sawState([](const auto& s) { return s.showAreYouSureYouWantToLogoutDialog && s.numberOfPendingReports == 3; }));
  EXPECT_FALSE(cubit->state().showAreYouSureYouWantToLogoutDialog) << "a one-shot signal";
  EXPECT_FALSE(cubit->state().isLogoutRequestBeingProcessed);
  EXPECT_TRUE(cubit->state().isAuthenticated);
  EXPECT_EQ(queued(), 3) << "nothing is deleted before the user answered";
  // No revocation was requested, so the session in the cloud is untouched too while the question
  // is open.
  EXPECT_TRUE(cloud.requests("POST", "/oauth/revoke").empty());

  // Stands for the user's "yes": this call, not the button press, deletes the reports and ends the
  // session.
  runTask(cubit->revokeAuthenticatedUser());
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isAuthenticated; }));
  // The last user is kept after the sign-out while the current one is cleared.
  EXPECT_EQ(cubit->state().lastAuthenticatedUser->id, user.id);
  EXPECT_FALSE(cubit->state().currentlyAuthenticatedUser.has_value());
  EXPECT_EQ(queued(), 0);
}

TEST_F(AuthenticationCubitTest, SignOutWithoutQueuedReportsSignsOutAtOnce) {
  runTask(cubit->onLogoutButtonPressed());
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isAuthenticated; }));
  EXPECT_FALSE(sawState([](const auto& s) { return s.showAreYouSureYouWantToLogoutDialog; }));
  EXPECT_FALSE(runTask(authentication()->isAuthenticated()));
}

TEST_F(AuthenticationCubitTest, AFailedCountIsAnErrorAndSignsNobodyOut) {
  queueReports(2);
  // Only the cubit gets the failing outbox. The two reports lie in the real one, where queued()
  // can still prove that they survived.
  useReports(std::make_shared<UncountableReports>(reports()));
  runTask(cubit->onLogoutButtonPressed());
  EXPECT_TRUE(sawState([](const auto& s) { return s.countingPendingReportsFailed; }));
  EXPECT_FALSE(sawState([](const auto& s) { return s.showAreYouSureYouWantToLogoutDialog; }));
  // Gives a sign-out that was wrongly started the chance to show itself before the session is
  // checked.
  drainEvents();
  EXPECT_TRUE(cubit->state().isAuthenticated);
  EXPECT_FALSE(cubit->state().isLogoutRequestBeingProcessed);
  EXPECT_EQ(queued(), 2);
}

TEST_F(AuthenticationCubitTest, ARemoteLogoutSignsOutAndKeepsTheQueuedReports) {
  queueReports(3);
  // The listener is told directly of an unauthorized answer, so no request has to be made and
  // refused first.
  remoteLogoutListener()->onRemoteLogout({"https://cloud/api/v3/user", HalvexHttpStatusCode::unauthorized});
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isAuthenticated; }));
  EXPECT_TRUE(sawState([](const auto& s) { return s.remoteLogout && s.numberOfPendingReports == 3; }));
  EXPECT_FALSE(cubit->state().remoteLogout);
  // A deletion started by the sign-out would run during these events, so the count is taken after
  // them.
  drainEvents();
  EXPECT_EQ(queued(), 3);
}

TEST_F(AuthenticationCubitTest, TheStateTextNamesEveryFieldInOrder) {
  AuthenticationState state;
  state.numberOfPendingReports = 2;
  // The failure has no entry of its own in the text: it appears as hasError: true.
  state.logoutFailed = true;
  EXPECT_EQ(state.toString(),
            "AuthenticationState{isAuthenticated: false, currentlyAuthenticatedUser: null, lastAuthenticatedUser: null, "
            "isLogoutRequestBeingProcessed: false, hasError: true, remoteLogout: false, "
            "showAreYouSureYouWantToLogoutDialog: false, numberOfPendingReports: 2}");
}

TEST_F(AuthenticationCubitTest, TheLoggedStateNamesTheUserByIdOnly) {
  // The state text goes to the debug log on every change: no personal data may reach it.
  cloud::HalvexCloudUserDto person;
  person.id = "user-42";
  person.firstName = "Ada";
  person.lastName = "Lovelace";
  person.email = "ada@example.com";
  person.locale = "en";
  // Set but empty, so a text that printed the user's fields would contain the word "roles", which
  // is searched for below along with the personal values.
  person.roles = std::vector<cloud::HalvexCloudUserRole>{};
  AuthenticationState state;
  state.currentlyAuthenticatedUser = person;
  state.lastAuthenticatedUser = person;
  const auto text = state.toString();
  EXPECT_NE(text.find("user-42"), std::string::npos) << text;
  for (const char* secret : {"Ada", "Lovelace", "ada@example.com", "roles"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
}

}  // namespace
}  // namespace halvex::test
