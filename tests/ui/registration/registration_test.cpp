/*
 * Tests the form for a new account, from its single rules up to the whole screen. The rules are
 * called directly; the screen runs on the real registration service while a fake cloud answers,
 * records the requests and can be told to fail or to send odd bytes. Input goes in as keys, clicks
 * and wheel turns, so the focus and change handling of real use runs too. Answers arrive through
 * the event loop: a test acts, waits for a state or route, and only then looks at texts, buttons
 * and recorded requests.
 */
#include <gtest/gtest.h>

#include <QTextDocumentFragment>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "../authentication/authentication_fixture.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dropdown/dropdown.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "ui/registration/register_screen.h"

namespace halvex::test {
namespace {

using ui::RegisterFormError;
using ui::RegisterFormValidator;
using Field = ui::RegisterForm::Field;

// The rows sit near the limits: 8 characters pass, 7 are too few and 21 too many. "abcdefg1-_" has
// only two kinds, small letters and digits, while "abcdefg1!" gets its third from the "!". Eight
// blanks have a fitting length but count as nothing entered, so they give required and not
// invalidPassword.
TEST(RegisterFormValidatorTest, PasswordRulesByTable) {
  struct Case {
    const char* password;
    RegisterFormError expected;
  } cases[] = {
      {"Abcdefg1", RegisterFormError::noError},             // three kinds, 8 characters
      {"abcdefgh", RegisterFormError::invalidPassword},     // one kind
      {"Abcdef1", RegisterFormError::invalidPassword},      // 7 characters
      {"Abcdefghij1234567890x", RegisterFormError::invalidPassword},  // 21 characters
      {"abcdefg1-_", RegisterFormError::invalidPassword},   // "-" and "_" are no fourth kind
      {"abcdefg1!", RegisterFormError::noError},
      {"        ", RegisterFormError::required},
  };
  for (const auto& c : cases) EXPECT_EQ(RegisterFormValidator::validatePassword(c.password), c.expected) << c.password;
}

// Blank input is reported as missing before other rules apply: two spaces as confirmation give
// required, although they also differ from the password. An address without a dot after the "@" is
// refused.
TEST(RegisterFormValidatorTest, RequiredTextsEmailAndConfirmation) {
  EXPECT_EQ(RegisterFormValidator::validateFirstNameInput("   "), RegisterFormError::required);
  EXPECT_EQ(RegisterFormValidator::validateFirstNameInput("Ina"), RegisterFormError::noError);
  EXPECT_EQ(RegisterFormValidator::validateEmailAddress("ina@example"), RegisterFormError::invalidEmail);
  EXPECT_EQ(RegisterFormValidator::validateEmailAddress(""), RegisterFormError::required);
  EXPECT_EQ(RegisterFormValidator::validateConfirmPassword("Abcdefg1", "  "), RegisterFormError::required);
  EXPECT_EQ(RegisterFormValidator::validateConfirmPassword("Abcdefg1", "Abcdefg2"), RegisterFormError::passwordsDoNotMatch);
}

// The screen on the real registration service against the fake cloud.
class RegisterScreenTest : public AuthenticationFixture {
protected:
  // The sign-in route lies under the register route, so a finished registration has somewhere to
  // return to. The service comes from the locator, which the base fixture must have ready by now;
  // bases are constructed first.
  RegisterScreenTest() {
    window.resize(900, 1400);
    stack.pushNamed("/login");
    stack.pushNamed("/register");
    screen = new ui::RegisterScreen(ui_library::Theme::light(), englishTexts(),
                                    ioc::serviceLocator()->get<cloud::RegistrationService>(), &stack, &window);
    screen->resize(window.size());
    window.show();
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor. Without this wait a test could read the captcha before there is one.
    EXPECT_TRUE(processEventsUntil([&] { return screen->cubit()->state().captchaState == cloud::CaptchaState::loaded; }));
  }
  ui::RegisterForm& form() { return *screen->form(); }
  // Types as a user does: the field's change and focus events run.
  void type(Field field, const QString& text) {
    // Selecting all and pressing Backspace removes an earlier value, so a second call on the same
    // field replaces its text. Leaving the field is what makes its error show; the flush runs
    // checks still held back, so the caller sees the outcome on return.
    auto* edit = form().field(field)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    edit->clearFocus();
    form().flushPendingChecks();
    drainEvents();
  }
  // Leaves the terms unticked, so that tests tick them when they need to. The solution decides the
  // outcome of a submission: the tests use "12345" for one that succeeds and "wrong" for one that
  // fails.
  void fillValidForm(const QString& solution) {
    type(Field::firstName, "Ina");
    type(Field::lastName, "Staller");
    type(Field::email, "ina@example.com");
    type(Field::password, "Abcdefg1!");
    type(Field::confirmPassword, "Abcdefg1!");
    form().chooseCountry(cloud::Country::switzerland);
    form().chooseJobFunction(cloud::JobFunction::installer);
    type(Field::captcha, solution);
  }
  // Counts the constructor's load as well, so a test compares with a count taken earlier and not
  // with a fixed number.
  size_t captchaLoads() { return cloud.requests("GET", "/api/v3/captcha").size(); }

  QWidget window;
  ui::RouteStack stack{"settings"};
  ui::RegisterScreen* screen = nullptr;
};

TEST_F(RegisterScreenTest, RegisterIsEnabledExactlyWhenEveryRequiredFieldHoldsAndTheTermsAreTicked) {
  EXPECT_TRUE(form().registerButton()->isButtonDisabled());
  fillValidForm("12345");
  EXPECT_TRUE(form().registerButton()->isButtonDisabled()) << "terms not ticked";
  form().setTermsAccepted(true);
  EXPECT_FALSE(form().registerButton()->isButtonDisabled());
  // Leaving a field shows its error; the button follows at once.
  type(Field::confirmPassword, "Abcdefg1?");
  // One character differs, "?" against "!", so the field is filled but does not match, and that
  // alone must disable the button again.
  EXPECT_EQ(form().field(Field::confirmPassword)->shownErrorText(), "Passwords do not match");
  EXPECT_TRUE(form().registerButton()->isButtonDisabled());
  type(Field::firstName, "   ");
  EXPECT_EQ(form().field(Field::firstName)->shownErrorText(), "Complete this required field");
  type(Field::email, "ina@example");
  EXPECT_EQ(form().field(Field::email)->shownErrorText(), "Enter a valid email address");
  type(Field::password, "abcdefgh");
  EXPECT_EQ(form().field(Field::password)->shownErrorText(), "This password is invalid");
  // The errors above come from the form itself: no registration request may have been sent.
  EXPECT_TRUE(cloud.requests("POST", "/api/v3/users").empty());
}

TEST_F(RegisterScreenTest, TheUnderlinedTermsOpenThePageWithoutTickingTheBoxElsewhereTheLabelTicksIt) {
  int opened = 0;
  form().setOnTermsTapped([&] { ++opened; });
  fillValidForm("12345");  // only the terms are missing: "Register" shows whether they were ticked
  auto* field = form().termsField();
  ASSERT_NE(field, nullptr);
  auto* label = qobject_cast<QLabel*>(field->label());
  ASSERT_NE(label, nullptr);
  // The label holds HTML because of its links, so it is reduced to plain text before the
  // comparison.
  EXPECT_EQ(QTextDocumentFragment::fromHtml(label->text()).toPlainText(),
            "I agree to the General Terms of Use and have read the Privacy Policy");
  const QFontMetrics metrics(label->font());
  // Half a line height lands in the first line of text. The link is then found by the width of the
  // words before it plus 12 pixels, which holds only while that part of the sentence does not
  // wrap.
  const int lineMiddle = metrics.height() / 2;
  // A point inside "General Terms of Use", just after "I agree to the ".
  const QPoint onLink(metrics.horizontalAdvance("I agree to the ") + 12, lineMiddle);
  QTest::mouseClick(label, Qt::LeftButton, {}, onLink);
  drainEvents();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(form().registerButton()->isButtonDisabled()) << "a link tap leaves the mark alone";
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, lineMiddle));  // on "I agree"
  drainEvents();
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(form().registerButton()->isButtonDisabled());
  EXPECT_EQ(field->checkbox()->value(), true) << "the box shows the tick";
  QTest::mouseClick(field->checkbox(), Qt::LeftButton);  // and a second tap takes it away
  drainEvents();
  EXPECT_EQ(field->checkbox()->value(), false);
  EXPECT_TRUE(form().registerButton()->isButtonDisabled());
}

TEST_F(RegisterScreenTest, AFailedSubmissionShowsTheErrorAndReloadsTheCaptchaKeepingTheValues) {
  // Taken after the constructor's load, so the one reload that follows the failure makes it before
  // + 1.
  const auto before = captchaLoads();
  // A copy, so it still names the first captcha after the state has moved on to the next.
  auto firstCaptcha = screen->cubit()->state().captcha->captchaId;
  fillValidForm("wrong");
  form().setTermsAccepted(true);
  ASSERT_FALSE(form().registerButton()->isButtonDisabled());
  QTest::mouseClick(form().registerButton(), Qt::LeftButton);
  QTest::mouseClick(form().registerButton(), Qt::LeftButton);  // ignored while the first runs
  // Both conditions are needed: before the failure the state is still loaded from the first
  // captcha, and the count already rises while the new one is on its way.
  ASSERT_TRUE(processEventsUntil([&] {
    return captchaLoads() == before + 1 && screen->cubit()->state().captchaState == cloud::CaptchaState::loaded;
  }));
  EXPECT_EQ(cloud.requests("POST", "/api/v3/users").size(), 1u);
  EXPECT_NE(screen->cubit()->state().captcha->captchaId, firstCaptcha);
  EXPECT_TRUE(shownTexts(&window).contains("Something went wrong. Please try again.")) << shownTexts(&window).join("|").toStdString();
  EXPECT_EQ(form().field(Field::email)->text(), "ina@example.com");
  EXPECT_EQ(stack.top()->name, "/register");
  // The captcha picture comes from the answer's bytes.
  ASSERT_NE(form().captchaImage(), nullptr);
}

// The fake cloud's captcha is a picture the screen shows; bytes that are no picture are told as a
// failed load (with the refresh beside it), not shown as an empty box.
TEST_F(RegisterScreenTest, TheCaptchaShowsItsPictureOrSaysItFailed) {
  ASSERT_NE(form().captchaImage(), nullptr);
  // A null pixmap has width 0, so this shows that a picture was really decoded.
  EXPECT_GT(form().captchaImage()->pixmap().width(), 40);
  EXPECT_FALSE(shownTexts(&window).contains("Failed to load CAPTCHA, please try again."));

  cloud.on("GET", "/api/v3/captcha", [](const fake_cloud::RecordedRequest&, const std::smatch&) {
    // The length is given because the bytes contain a zero, where a plain C string would end after
    // 8 of the 12. Status and content type look like a good answer, so the failure can only be
    // noticed when the picture is decoded.
    auto reply = fake_cloud::Reply::text(std::string("\x89PNG\r\n\x1a\n\x00\xff\x10\x80", 12), 200, "image/png");
    // The wait below recognises the arrival of this answer by its id.
    reply.headers.emplace_back("captchaid", "broken");
    return reply;
  });
  QTest::mouseClick(form().refreshCaptchaButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return screen->cubit()->state().captcha->captchaId == "broken"; }));
  // The state can be ahead of the widgets; the remaining events let the form take the old picture
  // down.
  drainEvents();
  EXPECT_EQ(form().captchaImage(), nullptr);
  EXPECT_TRUE(shownTexts(&window).contains("Failed to load CAPTCHA, please try again."));
}

TEST_F(RegisterScreenTest, ASuccessfulRegistrationReturnsToTheSignInScreen) {
  QStringList told;
  // Each call adds an entry, so the comparison with a list of one also catches a second call.
  screen->setOnRegistered([&](const QString& email) { told << email; });
  fillValidForm("12345");
  form().setTermsAccepted(true);
  QTest::mouseClick(form().registerButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return stack.top()->name == "/login"; }));
  // If no request was recorded, at(0) throws and does not read past the end.
  const auto request = cloud.requests("POST", "/api/v3/users").at(0).json();
  EXPECT_EQ(request["data"]["user"]["email"], "ina@example.com");
  EXPECT_EQ(told, QStringList{"ina@example.com"}) << "the sign-in page is not told the new e-mail";
  // Registering creates the account but does not sign the user in.
  EXPECT_FALSE(runTask(authentication()->isAuthenticated()));
}

TEST_F(RegisterScreenTest, ACaptchaThatCannotBeLoadedShowsItsErrorAndRefreshRetries) {
  // The test counts on this failure being used up by one request, since the second refresh expects
  // a captcha from the same route.
  cloud.fail("GET", "/api/v3/captcha", fake_cloud::Failure::withStatus(503));
  QTest::mouseClick(form().refreshCaptchaButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return screen->cubit()->state().captchaState == cloud::CaptchaState::error; }));
  EXPECT_TRUE(shownTexts(&window).contains("Failed to load CAPTCHA, please try again."));
  QTest::mouseClick(form().refreshCaptchaButton(), Qt::LeftButton);
  EXPECT_TRUE(processEventsUntil([&] { return screen->cubit()->state().captchaState == cloud::CaptchaState::loaded; }));
}

// The open selection menu, if any.
QMenu* shownMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// One notch is an angle delta of 120, negative for turning down. The events go straight to the
// widget and the queue is emptied after each, so the notches are handled one by one.
void turnWheel(QWidget* over, int notches) {
  const QPointF middle(over->width() / 2.0, over->height() / 2.0);
  for (int i = 0; i < notches; ++i) {
    QWheelEvent wheel(middle, over->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
    drainEvents();
  }
}

// The country list as a user worked it at 1024 x 600: opened by a click, closed with Escape and
// opened again, several times, the wheel turned in the list and on the form between; then typing
// filters it and shows in the field, a letter that finds nothing is not taken, the arrows move
// and Enter chooses. Typed on the closed field, a letter opens the list already filtered.
TEST_F(RegisterScreenTest, TheCountryListReopensAfterEscapeAndFindsAnEntryByTyping) {
  // The low window makes the form scroll, so the list can start out of view and has to be brought
  // up first.
  window.resize(1024, 600);
  screen->resize(window.size());
  drainEvents();
  ui_library::Dropdown* list = form().countryList();
  // In view, as the user has it: its menu opens on the screen below it.
  for (QWidget* up = list->parentWidget(); up; up = up->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(list, 0, 200);
  drainEvents();
  ASSERT_LT(list->mapTo(&window, QPoint(0, list->height())).y(), window.height()) << "the list is out of view";
  auto openByClick = [&] {
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() / 2, 48));
    return processEventsUntil([&] { return shownMenu() != nullptr; });
  };
  // Rounds 1 and 3 scroll the open menu and rounds 0 and 2 do not, so reopening is tried after
  // both.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(openByClick()) << "the list does not open again";
    QMenu* menu = shownMenu();
    // This is the size of the unfiltered list, to which it has to come back whenever the filter is
    // gone.
    EXPECT_EQ(list->shownEntries().size(), 249);
    if (round % 2) turnWheel(menu, 30);
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return shownMenu() == nullptr; }));
    // The menu is closed now, so the wheel turns over the field itself. That must not pick a
    // country, which the check for "Select country" further down would reveal.
    turnWheel(list, 2);
  }

  ASSERT_TRUE(openByClick());
  // Fetched again after each opening: the pointer from an earlier round need not be the menu now
  // shown.
  QMenu* menu = shownMenu();
  turnWheel(menu, 30);  // far from the entries that will match
  // The first five letters narrow the list to Niger and Nigeria, whatever their case. With the "x"
  // nothing would remain, so it is dropped and the filter stays "NIGER".
  QTest::keyClicks(menu, "NIGERx");
  EXPECT_EQ(list->filterText(), "NIGER") << "a letter that leaves nothing is taken";
  EXPECT_EQ(list->shownText(), "Select country") << "the choice changed while typing";
  EXPECT_EQ(list->shownEntries(), (QStringList{"Niger", "Nigeria"}));
  // The first match becomes active without an arrow key, so one press of Down leads to the second,
  // Nigeria.
  ASSERT_NE(menu->activeAction(), nullptr);
  EXPECT_EQ(menu->activeAction()->text(), "Niger");
  // The menu was scrolled far down before the typing, so it must have scrolled back for the short
  // list: each visible entry has to lie wholly inside it.
  for (QAction* action : menu->actions()) {
    if (!action->isVisible()) continue;
    EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(action)))
        << action->text().toStdString() << " is out of sight: " << menu->actionGeometry(action).y() << "+"
        << menu->actionGeometry(action).height() << " in " << menu->width() << " x " << menu->height();
  }
  QTest::keyClick(menu, Qt::Key_Down);
  EXPECT_EQ(menu->activeAction()->text(), "Nigeria");
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(processEventsUntil([&] { return list->shownText() == "Nigeria"; }));
  EXPECT_EQ(form().input().country, cloud::Country::nigeria);

  ASSERT_TRUE(openByClick());
  menu = shownMenu();
  QTest::keyClicks(menu, "land");
  // More than five remain because the filter also matches inside a name, as "land" does in
  // Switzerland.
  EXPECT_GT(list->shownEntries().size(), 5);
  // One Backspace for each of the four letters of "land" empties the filter again.
  for (int i = 0; i < 4; ++i) QTest::keyClick(menu, Qt::Key_Backspace);
  EXPECT_EQ(list->shownEntries().size(), 249) << "Backspace does not widen the list again";
  // Escape is pressed with a filter active this time: the filter must go, while the earlier
  // choice, Nigeria, stays.
  QTest::keyClicks(menu, "island");
  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_TRUE(processEventsUntil([&] { return shownMenu() == nullptr; }));
  EXPECT_EQ(list->filterText(), "");
  EXPECT_EQ(list->shownText(), "Nigeria") << "Escape changed the choice";

  // On the closed field: typing opens the list with what was typed.
  list->setFocus();
  // The key goes to the list, as no menu is open; this one letter has to open the menu and also
  // become the start of the filter.
  QTest::keyClick(list, 's');
  ASSERT_TRUE(processEventsUntil([&] { return shownMenu() != nullptr; }));
  EXPECT_EQ(list->filterText(), "s");
  menu = shownMenu();
  // These letters are added to the "s" that opened the list, so the filter is "switz" and one
  // country remains.
  QTest::keyClicks(menu, "witz");
  EXPECT_EQ(list->shownEntries(), QStringList{"Switzerland"});
  // Key_Enter is the key on the number pad, Key_Return above the one on the main keyboard; both
  // have to choose the active entry.
  QTest::keyClick(menu, Qt::Key_Enter);
  ASSERT_TRUE(processEventsUntil([&] { return list->shownText() == "Switzerland"; }));
  EXPECT_EQ(form().input().country, cloud::Country::switzerland);
  ASSERT_TRUE(openByClick());
  EXPECT_EQ(list->shownEntries().size(), 249) << "the list opens again filtered";
  // Leaves no menu open: the active popup belongs to the whole application, so shownMenu() in a
  // later test could find it.
  QTest::keyClick(shownMenu(), Qt::Key_Escape);
}

}  // namespace
}  // namespace halvex::test
