/*
 * Fills in and submits the sign-in form as a user would, and checks field errors, dialogs,
 * requests at the fake cloud and the resulting session. The fixture keeps the screen in a visible
 * window; type() enters and leaves a field, because leaving it is what validates it, and logIn()
 * returns when the cubit has no request running any more. Failures are set in the fake cloud
 * before the button is pressed. The last test puts the screen into a tab to follow the route and
 * the tab lock.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "../../application/startup_fakes.h"
#include "authentication_fixture.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "ui/authentication/authentication_navigator.h"
#include "ui/authentication/login_screen.h"
#include "ui/navigation/navigator_view.h"

namespace halvex::test {
namespace {

using fake_cloud::Failure;
using ui::LoginFormError;

// The sign-in screen in a window, on the real authentication service against the fake cloud.
class LoginScreenTest : public AuthenticationFixture {
protected:
  // The window is shown before any input so that focus and mouse events reach the fields. It has
  // no layout, so the screen is sized by hand.
  LoginScreenTest() {
    window.resize(900, 760);
    screen = new ui::LoginScreen(ui_library::Theme::light(), englishTexts(), authentication(), &stack, &window);
    screen->resize(window.size());
    window.show();
    drainEvents();
  }

  // Goes through `screen`, so it must not be called once a test has deleted the screen.
  ui::LoginForm& form() { return *screen->form(); }
  // The field needs the focus first: clearFocus() on a field without it changes nothing, and the
  // validation on leaving would not run.
  void type(ui_library::TextInputField* field, const QString& text) {
    field->lineEdit()->setFocus();
    field->setText(text);
    field->lineEdit()->clearFocus();  // leaving the field validates it
    drainEvents();
  }
  // The click is handled before mouseClick returns, so a request that was started is already
  // marked as running when the wait begins. If the field rules refuse the input, no request is
  // marked and the wait ends at once.
  void logIn(const QString& email, const QString& password) {
    type(form().emailField(), email);
    type(form().passwordField(), password);
    QTest::mouseClick(form().loginButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->cubit()->state().loginRequestIsBeingProcessed; }));
    drainEvents();
  }
  bool dialogShown() { return form().popup().isShown(); }

  QWidget window;
  ui::RouteStack stack{"test"};
  // A child of the window, which deletes it at the end unless a test has done so before.
  ui::LoginScreen* screen = nullptr;
};

TEST_F(LoginScreenTest, AWrongPasswordIsShownAtThePasswordFieldWithoutADialog) {
  logIn(QString::fromStdString(user.email), "not-the-password");
  EXPECT_EQ(form().passwordField()->shownErrorText(), "Incorrect email address or password");
  EXPECT_FALSE(dialogShown());
  EXPECT_FALSE(runTask(authentication()->isAuthenticated()));
  // Editing and leaving the field clears the error.
  type(form().passwordField(), "another try");
  // The state is checked rather than the text, since leaving the field with a new entry resets the
  // error in the cubit.
  EXPECT_EQ(screen->cubit()->state().passwordInputError, LoginFormError::noError);
}

TEST_F(LoginScreenTest, RefusalsOfTheIdentityProviderOpenTheirDialogEachTime) {
  // One row for each refusal: the status answered to the token request, and the title and text its
  // dialog must show.
  struct Case {
    int status;
    QString title;
    QString text;
  } cases[] = {
      {429, "Too many login attempts", "Please try again later."},
      {503, "Cloud is currently not available", "Login is currently not possible."},
      {500, "Something went wrong", "Please try again later."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Twice the same failure: a new attempt shows the dialog again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Set again for each attempt, as this failure is not marked to last.
      cloud.fail("POST", "/oauth/token", Failure::withStatus(c.status));
      logIn(QString::fromStdString(user.email), QString::fromStdString(user.password));
      ASSERT_TRUE(dialogShown());
      // Collected from the whole window, so a dialog is found wherever in it the popup is placed.
      const auto texts = shownTexts(&window);
      EXPECT_TRUE(texts.contains(c.title)) << texts.join(" | ").toStdString();
      EXPECT_TRUE(texts.contains(c.text));
      // Without closing it, the dialog of the first attempt would still be open and would pass for
      // that of the second.
      form().popup().remove();
    }
  }
  EXPECT_FALSE(runTask(authentication()->isAuthenticated()));
}

// The user API fails after the tokens came, and the clean-up's revocation fails too: the attempt
// still ends with its dialog, and the next press is a new attempt.
TEST_F(LoginScreenTest, AFailedSignInWhoseCleanUpFailsEndsTheRequest) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    cloud.fail("GET", "/api/v3/user", Failure::withStatus(500).always());
    cloud.fail("POST", "/oauth/revoke", Failure::withStatus(503).always());
    logIn(QString::fromStdString(user.email), QString::fromStdString(user.password));
    // Ends the lasting failures but keeps the recorded requests, which the next line counts.
    cloud.clearFailures();
    // The count runs on over both rounds: 1 after the first, 2 after the second. A press swallowed
    // by an attempt that never ended would leave it at 1.
    EXPECT_EQ(cloud.requests("POST", "/oauth/token").size(), static_cast<size_t>(attempt));
    ASSERT_TRUE(dialogShown());
    EXPECT_TRUE(shownTexts(&window).contains("Something went wrong"));
    // The button is usable again and has its normal text back, in place of the disabled "Logging
    // In" shown while a request runs.
    EXPECT_FALSE(form().loginButton()->isButtonDisabled());
    EXPECT_EQ(form().loginButton()->options().text, "Log in");
    form().popup().remove();
  }
  EXPECT_FALSE(runTask(authentication()->isAuthenticated()));
}

TEST_F(LoginScreenTest, EnterInThePasswordFieldSignsIn) {
  type(form().emailField(), QString::fromStdString(user.email));
  form().passwordField()->lineEdit()->setFocus();
  // The field is not left before Return is pressed, so submitting cannot depend on the validation
  // that leaving it would trigger.
  form().passwordField()->setText(QString::fromStdString(user.password));
  QTest::keyClick(form().passwordField()->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(processEventsUntil([&] { return runTask(authentication()->isAuthenticated()); }));
  // Exactly one request: the key must not submit the form twice.
  EXPECT_EQ(cloud.requests("POST", "/oauth/token").size(), 1u);
}

TEST_F(LoginScreenTest, FieldRulesStopTheRequestBeforeTheCloud) {
  // The input of both fields and the error expected at each. Blanks alone count as empty, an
  // address without a dot after the @ is invalid, and a password of a single character passes,
  // since only its presence is checked here.
  struct Case {
    QString email, password;
    LoginFormError emailError, passwordError;
  } cases[] = {
      {"", "", LoginFormError::required, LoginFormError::required},
      {"   ", "   ", LoginFormError::required, LoginFormError::required},
      {"erika@example", "x", LoginFormError::invalidEmail, LoginFormError::noError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.email.toStdString());
    logIn(c.email, c.password);
    EXPECT_EQ(screen->cubit()->state().emailInputError, c.emailError);
    EXPECT_EQ(screen->cubit()->state().passwordInputError, c.passwordError);
  }
  // Asked after all three rows: none of them may have reached the cloud.
  EXPECT_TRUE(cloud.requests("POST", "/oauth/token").empty());
  // This is the error left by the last row, whose address is erika@example.
  EXPECT_EQ(form().emailField()->shownErrorText(), "This email address is not valid");
  // The advice under the e-mail field gives way to its error.
  EXPECT_TRUE(form().emailField()->options().recommendation.isEmpty());
  // A valid address removes the error, and the advice comes back in its place.
  type(form().emailField(), QString::fromStdString(user.email));
  EXPECT_EQ(form().emailField()->options().recommendation, "Your email address");
}

TEST_F(LoginScreenTest, ThePasswordLeavesNoTraceInTheLogRequestsOrFiles) {
  // Has to exist before the first attempt in order to see its lines.
  LogCapture log;
  logIn(QString::fromStdString(user.email), "Wrong#Secret-42");
  logIn(QString::fromStdString(user.email), QString::fromStdString(user.password));
  ASSERT_TRUE(runTask(authentication()->isAuthenticated()));
  // Proves that the failed attempt was logged and captured. Without it the loop below would also
  // pass on an empty log.
  ASSERT_TRUE(log.waitFor("User authentication failed with invalid credentials"));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.formatted.find("Wrong#Secret-42"), std::string::npos) << line.formatted;
    EXPECT_EQ(line.formatted.find(user.password), std::string::npos) << line.formatted;
  }
  // Only the correct password is searched for here, as it belongs to the attempt that produced a
  // session.
  EXPECT_EQ(secretsFileBytes().find(user.password), std::string::npos);
}

TEST_F(LoginScreenTest, TheEyeShowsAndHidesThePassword) {
  EXPECT_EQ(form().passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
  // Each click flips the echo mode, so the second one has to bring back the hidden text.
  QTest::mouseClick(form().eyeIcon(), Qt::LeftButton);
  EXPECT_EQ(form().passwordField()->lineEdit()->echoMode(), QLineEdit::Normal);
  QTest::mouseClick(form().eyeIcon(), Qt::LeftButton);
  EXPECT_EQ(form().passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginScreenTest, ALateResultAfterTheRouteWasLeftChangesNothing) {
  // The delay leaves time to delete the screen while the request is still under way.
  cloud.fail("POST", "/oauth/token", Failure::delayed(std::chrono::milliseconds(300)));
  // The test's own share keeps the cubit alive after the screen is gone, so that its state can
  // still be read.
  auto cubit = screen->cubit();
  type(form().emailField(), QString::fromStdString(user.email));
  type(form().passwordField(), "wrong");
  QTest::mouseClick(form().loginButton(), Qt::LeftButton);
  // Read straight after the click, with no events processed in between: the request must be marked
  // as running at once, which also blocks a second press.
  ASSERT_TRUE(cubit->state().loginRequestIsBeingProcessed);
  EXPECT_TRUE(form().loginButton()->isButtonDisabled());
  EXPECT_EQ(form().loginButton()->options().text, "Logging In");
  delete screen;
  screen = nullptr;
  // The request goes out even though the screen has been deleted, so an answer does come back to a
  // closed cubit.
  ASSERT_TRUE(processEventsUntil([&] { return cloud.requests("POST", "/oauth/token").size() == 1; }));
  // Longer than the delay of 300 ms, so the answer falls within this wait.
  QTest::qWait(500);
  EXPECT_TRUE(cubit->isClosed());
  // The refused password would have set this error if the late answer had still been applied.
  EXPECT_EQ(cubit->state().passwordInputError, LoginFormError::noError);
}

// The sign-in route inside a tab: the tabs are locked while it is open, a sign-in closes it.
TEST_F(LoginScreenTest, SigningInClosesTheSignInRouteAndUnlocksTheTabs) {
  auto navigation = std::make_shared<ui::NavigationCubit>();
  ui::RouteStack tab{"settings"};
  // Connects three things: while the sign-in route is on the tab's stack the tabs are locked in
  // `navigation`, and a user arriving on the stream takes the route off again.
  ui::AuthenticationNavigator navigator(tab, navigation, authentication()->userStream());
  QWidget tabWindow;
  tabWindow.resize(900, 760);
  auto builder = ui::AuthenticationNavigator::routes(
      [&](const std::string&, const ui::RouteArguments&) -> QWidget* {
        // Built on the tab's own stack, not on the fixture's, so that the route which closes is
        // the one the navigator watches.
        return new ui::LoginScreen(ui_library::Theme::light(), englishTexts(), authentication(), &tab);
      },
      nullptr, [](const std::string&, const ui::RouteArguments&) -> QWidget* { return new QWidget; });
  auto* view = new ui::NavigatorView(tab, builder, &tabWindow);
  view->resize(tabWindow.size());
  tabWindow.show();
  tab.pushNamed("/login");
  drainEvents();
  ASSERT_TRUE(navigation->state().isTabNavigationDisabled);
  auto* login = qobject_cast<ui::LoginScreen*>(view->topPage());
  ASSERT_NE(login, nullptr);

  // Both texts are set without leaving the fields, so the press alone has to validate and submit
  // them.
  login->form()->emailField()->setText(QString::fromStdString(user.email));
  login->form()->passwordField()->setText(QString::fromStdString(user.password));
  QTest::mouseClick(login->form()->loginButton(), Qt::LeftButton);
  // Only the root route is left, so the sign-in route was removed and not covered by another one.
  ASSERT_TRUE(processEventsUntil([&] { return tab.routeNames() == std::vector<std::string>{"/"}; }));
  EXPECT_FALSE(navigation->state().isTabNavigationDisabled);
  EXPECT_TRUE(runTask(authentication()->isAuthenticated()));
}

}  // namespace
}  // namespace halvex::test
