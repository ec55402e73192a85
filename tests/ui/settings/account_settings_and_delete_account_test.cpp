#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "../authentication/authentication_fixture.h"
#include "../common/screen_test_support.h"
#include "support/recording_url_launcher.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/completer.h"
#include "ui/settings/account_cards.h"
#include "ui/settings/delete_account_card.h"
#include "ui/settings/settings_screen.h"

namespace halvex::test {
namespace {

const std::string kAccountPage = "https://bff.example/redirect/account-settings";
const std::string kDeletionPage = "https://bff.example/redirect/delete-account";

// The network as the operating system reports it; a held answer comes when the test releases it.
class SwitchableInternet final : public InternetConnectionServices {
public:
  // The call is counted before any wait, so a held check already shows in checks. connected is
  // read after the wait, so the answer is the value at release, not the value when the call was
  // made.
  QCoro::Task<bool> isConnected() override {
    ++checks;
    if (held) {
      auto answer = held->future();
      co_await answer;
    }
    co_return connected;
  }
  bool connected = true;
  int checks = 0;
  // Empty means that a check answers at once; emplace() makes the checks wait until complete() is
  // called on it.
  std::optional<Completer<void>> held;
};

using OpenedPages = test::RecordingUrlLauncher;

// The account cards signed in at the fake cloud, with the outbox on a real database.
class AccountCardsTest : public AuthenticationFixture {
protected:
  // Signs in before the cubit is made and waits until the cubit reports it, because a card placed
  // earlier would be built for the signed-out state. A fatal failure in SetUp makes GoogleTest
  // skip the test body.
  void SetUp() override {
    signIn();
    authenticationCubit = std::make_shared<ui::AuthenticationCubit>(authentication(), remoteLogoutListener(), reports());
    ASSERT_TRUE(processEventsUntil([&] { return authenticationCubit->state().isAuthenticated; }));
    window.resize(900, 700);
    window.show();
  }
  void TearDown() override {
    // The widgets go before the cubit they listen to is closed. Only direct children are listed:
    // each takes its own children with it, so a nested widget in the list would be deleted twice.
    for (auto* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    authenticationCubit->close();
  }
  template <typename W>
  W* place(W* card) {
    // The window takes ownership here. setParent also hides the widget, hence the show() below,
    // and the drained events let the layout settle before a click needs real positions.
    card->setParent(&window);
    card->resize(window.size());
    card->show();
    drainEvents();
    return card;
  }
  // Without an argument the card gets the fixture's own outbox; a test passes another one to make
  // the outbox misbehave. internet and pages are the shared objects, so later changes to them
  // reach cards that are already placed.
  ui::AccountCardServices services(std::shared_ptr<report::ReportService> outbox = nullptr) {
    return {authentication(), internet, outbox ? outbox : reports(), pages};
  }
  // Counts through the fixture's outbox, not the one a card was given, so it still works when the
  // card's outbox refuses to count.
  int queuedOf(const std::string& userId) { return runTask(reports()->countUnsentMidReportJobs(userId)); }
  void queueFor(const std::string& userId, int count) {
    // The 503 rule must be in place before anything is scheduled, otherwise reports could be
    // uploaded and leave the queue before a test counts them.
    cloud.fail("POST", "/report/v1/reports/.*", fake_cloud::Failure::withStatus(503).always());
    // The reports of one call get distinct numbers: a count of 2 queues 100 and 101. An empty
    // result from scheduling means that no error came back.
    for (int i = 0; i < count; ++i)
      ASSERT_FALSE(runTask(reports()->scheduleMidReportUpload(queuedMidReport(userId, 100 + i))).has_value());
  }
  void tap(QWidget* row) {
    // A signed-out card has no row, so a null pointer fails here instead of reaching the click.
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    drainEvents();
  }
  bool dialogSays(const QString& text) {
    // The list lookup needs one shown text that equals the argument completely. For a fragment of
    // a longer message the tests join the texts and search the joined string. The lookup covers
    // the whole window, not just the dialog.
    return processEventsUntil([&] { return shownDialog(window) && shownTexts(&window).contains(text); });
  }

  std::shared_ptr<ui::AuthenticationCubit> authenticationCubit;
  std::shared_ptr<SwitchableInternet> internet = std::make_shared<SwitchableInternet>();
  std::shared_ptr<OpenedPages> pages = std::make_shared<OpenedPages>();
  QWidget window;
};

// One card goes through three rounds: online opens page 1, offline with Retry ends at 2 pages, and
// offline with Cancel leaves the count at 2.
TEST_F(AccountCardsTest, AccountSettingsOpensThePageOrOffersRetryWithoutInternet) {
  auto* card = place(new ui::AccountSettingsCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                                 internet, pages, kAccountPage));
  tap(card->row());
  ASSERT_TRUE(processEventsUntil([&] { return pages->urls.size() == 1; }));
  EXPECT_EQ(pages->urls[0], kAccountPage);

  internet->connected = false;
  tap(card->row());
  ASSERT_TRUE(dialogSays("No Internet connection"));
  EXPECT_EQ(pages->urls.size(), 1u);
  // The connection must be back before Retry is pressed, since Retry checks again and opens the
  // page only when that check succeeds.
  internet->connected = true;
  press(window, "Retry");
  ASSERT_TRUE(processEventsUntil([&] { return pages->urls.size() == 2; }));
  EXPECT_EQ(shownDialog(window), nullptr);

  internet->connected = false;
  tap(card->row());
  ASSERT_TRUE(dialogSays("No Internet connection"));
  press(window, "Cancel");
  EXPECT_EQ(shownDialog(window), nullptr);
  EXPECT_EQ(pages->urls.size(), 2u);
}

// A page that does not open is not left silent: what is missing, and the address to open by hand.
TEST_F(AccountCardsTest, AnAccountSettingsPageThatDoesNotOpenSaysWhyAndWhere) {
  // Neither case opens the page; they differ in whether the desktop has an opener at all. says is
  // the fragment that tells the two explanations apart.
  struct Case {
    const char* what;
    bool opener;
    const char* says;
  };
  for (const Case& c : {Case{"no browser", true, "No web browser opened the page."},
                        Case{"no opener at all", false, "for example the package xdg-utils"}}) {
    SCOPED_TRACE(c.what);
    pages->opens = false;
    pages->opener = c.opener;
    auto* card = place(new ui::AccountSettingsCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                                   internet, pages, kAccountPage));
    tap(card->row());
    ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) != nullptr; }));
    QString shown = shownTexts(&window).join("\n");
    EXPECT_TRUE(shown.contains("Nothing installed to open this")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString("The address is " + kAccountPage))) << shown.toStdString();
    press(window, "OK");
    EXPECT_EQ(shownDialog(window), nullptr);
    // Removed before the next case, so that its texts are not found in the window together with
    // those of the next card.
    delete card;
  }
}

TEST_F(AccountCardsTest, ASecondTapWhileTheFirstIsCheckingDoesNothing) {
  auto* card = place(new ui::AccountSettingsCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                                 internet, pages, kAccountPage));
  // Held before the first tap: tap() drains events, so an unheld check could finish and leave the
  // second tap nothing to collide with.
  internet->held.emplace();
  tap(card->row());
  tap(card->row());
  // Both taps have been delivered by now. As checks rises before the wait, 1 proves that the
  // second tap never started a check of its own.
  EXPECT_EQ(internet->checks, 1);
  EXPECT_TRUE(card->isBusy());
  internet->held->complete();
  ASSERT_TRUE(processEventsUntil([&] { return !card->isBusy(); }));
  EXPECT_EQ(pages->urls.size(), 1u);
}

TEST_F(AccountCardsTest, BothCardsShowOnlyWhileSignedIn) {
  auto* settings = place(new ui::AccountSettingsCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                                     internet, pages, kAccountPage));
  auto* deletion = place(new ui::DeleteAccountCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                                   services(), kDeletionPage));
  // isVisibleTo asks whether the card would show if the window does, so the answer does not depend
  // on the window system having mapped the window yet.
  EXPECT_TRUE(settings->isVisibleTo(&window));
  EXPECT_TRUE(deletion->isVisibleTo(&window));
  runTask(authenticationCubit->revokeAuthenticatedUser());
  ASSERT_TRUE(processEventsUntil([&] { return !authenticationCubit->state().isAuthenticated; }));
  drainEvents();
  EXPECT_FALSE(settings->isVisibleTo(&window));
  EXPECT_FALSE(deletion->isVisibleTo(&window));
  // Signing out removes the content rather than just hiding it, so a row or body pointer taken
  // earlier must not be used afterwards.
  EXPECT_EQ(settings->row(), nullptr);
  EXPECT_EQ(deletion->body(), nullptr);
}

TEST_F(AccountCardsTest, OnTheSettingsPageTheCardsAppearWithASignInAndLeaveNoGapWithout) {
  // Undoes the sign-in from SetUp, so that the page and both cards are built while nobody is
  // signed in.
  runTask(authenticationCubit->revokeAuthenticatedUser());
  ASSERT_TRUE(processEventsUntil([&] { return !authenticationCubit->state().isAuthenticated; }));
  ui::SettingsScreenCards cards;
  cards.cloudSupported = true;
  cards.accountSettings = [&]() -> QWidget* {
    return new ui::AccountSettingsCard(ui_library::Theme::light(), englishTexts(), authenticationCubit, internet, pages,
                                       kAccountPage);
  };
  cards.deleteAccount = [&]() -> QWidget* {
    return new ui::DeleteAccountCard(ui_library::Theme::light(), englishTexts(), authenticationCubit, services(),
                                     kDeletionPage);
  };
  auto* page = place(new ui::SettingsScreen(ui_library::Theme::light(), cards));
  auto* settings = page->findChild<ui::AccountSettingsCard*>();
  auto* deletion = page->findChild<ui::DeleteAccountCard*>();
  // The cards exist on the page even when hidden; they have to, in order to notice a later
  // sign-in.
  ASSERT_TRUE(settings && deletion);
  EXPECT_FALSE(settings->isVisibleTo(&window));
  EXPECT_FALSE(deletion->isVisibleTo(&window));

  // Only the service signs in here. The cubit learns of it on its own and the cards follow the
  // cubit, so the page is not rebuilt.
  signIn();
  ASSERT_TRUE(processEventsUntil([&] { return authenticationCubit->state().isAuthenticated; }));
  drainEvents();
  EXPECT_TRUE(settings->isVisibleTo(&window));
  EXPECT_TRUE(deletion->isVisibleTo(&window));
  EXPECT_TRUE(shownTexts(&window).contains("Account settings"));
  EXPECT_TRUE(shownTexts(&window).contains("Delete account"));
}

// Two users share one outbox, with 3 and 2 reports. The dialog must say 3, not 5; Cancel leaves
// all 3, and Delete ends with 0 for the signed-in user and still 2 for the other.
TEST_F(AccountCardsTest, DeleteRemovesOnlyTheUsersReportsSignsOutAndOpensTheDeletionPage) {
  queueReports(3);
  queueFor("someone-else", 2);
  auto* card = place(new ui::DeleteAccountCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                               services(), kDeletionPage));
  tap(card->body()->row());
  ASSERT_TRUE(dialogSays("Delete your account?"));
  EXPECT_TRUE(shownTexts(&window).contains(
      "3 pending reports in the outbox will be deleted and you will be logged out."));

  press(window, "Cancel");
  EXPECT_EQ(shownDialog(window), nullptr);
  EXPECT_EQ(queuedOf(user.id), 3);
  EXPECT_TRUE(authenticationCubit->state().isAuthenticated);

  tap(card->body()->row());
  ASSERT_TRUE(dialogSays("Delete your account?"));
  std::vector<std::string> order;
  // Listening starts with the second dialog open, so the cancelled round cannot add to order.
  auto watching = card->body()->cubit()->stream().listen([&](const ui::DeleteAccountCardState& state) {
    if (std::holds_alternative<ui::DeleteAccountCardCompletedState>(state)) order.push_back("completed");
    if (std::holds_alternative<ui::DeleteAccountCardDeletionConfirmedState>(state)) order.push_back("confirmed");
  });
  // Searches the dialog alone, so that no text of the card beneath it can be taken for the button.
  press(*shownDialog(window), "Delete");
  ASSERT_TRUE(processEventsUntil([&] { return !pages->urls.empty(); }));
  // The listener writes to the local order, so it is detached before that goes out of scope.
  watching.cancel();
  EXPECT_EQ(pages->urls, std::vector<std::string>{kDeletionPage});
  // Completed comes only when a user's reports were removed and the user signed out, so this order
  // puts that work before the confirmation that leads to the page.
  EXPECT_EQ(order, (std::vector<std::string>{"completed", "confirmed"}));
  ASSERT_TRUE(processEventsUntil([&] { return !authenticationCubit->state().isAuthenticated; }));
  ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) == nullptr && !card->isVisibleTo(&window); }));
  EXPECT_EQ(queuedOf(user.id), 0);
  EXPECT_EQ(queuedOf("someone-else"), 2);
}

// The account is gone and the user signed out, but the deletion page did not open: the user is
// told what is missing and the address, not left with an empty settings page.
TEST_F(AccountCardsTest, ADeletionPageThatDoesNotOpenSaysWhyAndWhere) {
  // Only opens is changed; opener keeps its default, which leads to the browser explanation
  // checked below.
  pages->opens = false;
  auto* card = place(new ui::DeleteAccountCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                               services(), kDeletionPage));
  tap(card->body()->row());
  ASSERT_TRUE(dialogSays("Delete your account?"));
  press(*shownDialog(window), "Delete");
  // Waiting for the sign-out first matters: the message must still appear although the card has
  // lost its content by then.
  ASSERT_TRUE(processEventsUntil([&] { return !authenticationCubit->state().isAuthenticated; }));
  ASSERT_TRUE(dialogSays("Nothing installed to open this"));
  const QString shown = shownTexts(&window).join("\n");
  EXPECT_TRUE(shown.contains("No web browser opened the page.")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromStdString("The address is " + kDeletionPage))) << shown.toStdString();
  // The recorder notes an address even when nothing opens, so a single entry means a single
  // attempt.
  EXPECT_EQ(pages->urls, std::vector<std::string>{kDeletionPage});
  press(window, "OK");
  EXPECT_TRUE(processEventsUntil([&] { return shownDialog(window) == nullptr; }));
}

TEST_F(AccountCardsTest, AClosedDialogIgnoresLaterStatesWhileItWaitsForDeletion) {
  auto cubit = std::make_shared<ui::DeleteAccountCardCubit>(authentication(), internet, reports());
  int closes = 0;
  // Placed without its card, so closing merely counts up and the content lives on. That is the gap
  // under test: Cancel brings closes to 1, and the states of the next round must leave it at 1.
  auto* content = place(new ui::DeleteAccountCardDialogContent(ui_library::Theme::light(), englishTexts(), cubit, pages,
                                                               kDeletionPage, [&] { ++closes; }));
  ASSERT_TRUE(dialogSays("Delete your account?"));
  press(window, "Cancel");
  EXPECT_EQ(closes, 1);
  // The next round of the flow runs while the closed content still exists.
  cubit->handleDialog();
  // The states are emitted by hand, so neither an outbox count nor a sign-out is involved.
  cubit->emitState(ui::DeleteAccountCardLoadedState{0});
  cubit->emitState(ui::DeleteAccountCardDeletionConfirmedState{});
  EXPECT_TRUE(pages->urls.empty()) << "the page would open twice";
  EXPECT_EQ(closes, 1) << "it would close the next round's dialog";
  // The close callback refers to the local closes, so the content must not be left for TearDown to
  // delete.
  delete content;
  cubit->close();
}

// The connection is checked twice in the flow, before the question and again after Delete, and it
// is switched off ahead of each check.
TEST_F(AccountCardsTest, WithoutInternetTheFlowOffersRetryBeforeAskingAndAgainAfterDelete) {
  internet->connected = false;
  auto* card = place(new ui::DeleteAccountCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                               services(), kDeletionPage));
  tap(card->body()->row());
  ASSERT_TRUE(dialogSays("No Internet connection"));
  internet->connected = true;
  press(window, "Retry");
  ASSERT_TRUE(dialogSays("Delete your account?"));
  // With 0 pending reports the message leaves out the sentence about the outbox.
  EXPECT_TRUE(shownTexts(&window).contains("You will be logged out."));

  internet->connected = false;
  press(*shownDialog(window), "Delete");
  ASSERT_TRUE(dialogSays("No Internet connection")) << "the open dialog turns into the no-internet one";
  EXPECT_TRUE(pages->urls.empty());
  // A failed second check stops the flow before anything is changed: the user stays signed in and
  // no page opens.
  EXPECT_TRUE(authenticationCubit->state().isAuthenticated);
  press(window, "Cancel");
  EXPECT_EQ(shownDialog(window), nullptr);
}

TEST_F(AccountCardsTest, AnOutboxThatCannotBeCountedIsAnErrorAndNothingIsDeletedOrSignedOut) {
  // Two real reports are queued so that a failed count differs from a true zero; the wrapper
  // refuses only the count asked for by the flow.
  queueReports(2);
  auto cubit = std::make_shared<ui::DeleteAccountCardCubit>(authentication(), internet,
                                                            std::make_shared<UncountableReports>(reports()));
  cubit->handleDialog();
  runTask(cubit->onDeleteAccountButtonPressed());
  EXPECT_TRUE(std::holds_alternative<ui::DeleteAccountCardCountFailedState>(cubit->state()))
      << "a failed count must not read as an empty outbox";

  auto* card = place(new ui::DeleteAccountCard(ui_library::Theme::light(), englishTexts(), authenticationCubit,
                                               services(std::make_shared<UncountableReports>(reports())),
                                               kDeletionPage));
  tap(card->body()->row());
  ASSERT_TRUE(dialogSays("Something went wrong"));
  // This is the message for an empty outbox, so its absence shows that the card did not take the
  // failure for 0 either.
  EXPECT_FALSE(shownTexts(&window).contains("You will be logged out."));
  press(window, "Cancel");
  EXPECT_EQ(queuedOf(user.id), 2);
  EXPECT_TRUE(authenticationCubit->state().isAuthenticated);
  EXPECT_TRUE(pages->urls.empty());
  cubit->close();
}

// One report of another user is queued, yet the count must be 0, as there is no user whose reports
// could be counted.
TEST_F(AccountCardsTest, WithoutAUserNothingIsDeletedNobodyIsSignedOutButThePageOpens) {
  queueFor("someone-else", 1);
  runTask(authentication()->revokeAuthentication());
  auto cubit = std::make_shared<ui::DeleteAccountCardCubit>(authentication(), internet, reports());
  std::vector<ui::DeleteAccountCardState> seen;
  // Attached before the flow starts, so that a state passed through on the way is caught as well
  // as the final one.
  auto listening = cubit->stream().listen([&](const ui::DeleteAccountCardState& s) { seen.push_back(s); });
  cubit->handleDialog();
  runTask(cubit->onDeleteAccountButtonPressed());
  ASSERT_TRUE(std::holds_alternative<ui::DeleteAccountCardLoadedState>(cubit->state()));
  EXPECT_EQ(std::get<ui::DeleteAccountCardLoadedState>(cubit->state()).numberOfPendingReports, 0);
  runTask(cubit->onDeleteAccountConfirmed());
  listening.cancel();
  EXPECT_TRUE(std::holds_alternative<ui::DeleteAccountCardDeletionConfirmedState>(cubit->state()));
  // The last state alone would not show this: Completed could have come and gone before the
  // confirmation.
  for (const auto& state : seen) EXPECT_FALSE(std::holds_alternative<ui::DeleteAccountCardCompletedState>(state));
  EXPECT_EQ(queuedOf("someone-else"), 1);
  cubit->close();
}

}  // namespace
}  // namespace halvex::test
