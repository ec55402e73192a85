#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QWheelEvent>

#include "drive/drive_road.h"
#include "halvex_ui_library/dropdown/dropdown.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "fake_cloud/captcha_picture.h"
#include "support/event_loop.h"
#include "ui/registration/register_screen.h"

namespace halvex::drive {
namespace {

class RegistrationRoad : public DriveRoad {
protected:
  ui::RegisterForm* form() {
    for (auto* form : user->shown<ui::RegisterForm>()) return form;
    user->stop("no registration form is shown");
  }

  static QMenu* openMenu() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<QMenu*>(top); shown && shown->isVisible()) return shown;
    return nullptr;
  }
  // A click on the field opens its list on the screen.
  QMenu* openList(ui_library::Dropdown* dropdown) {
    user->clickWidget(dropdown);
    QMenu* menu = nullptr;
    if (!user->waitUntil([&] { return (menu = openMenu()) != nullptr; }, 5s))
      user->stop("the list \"" + dropdown->labelText().toStdString() + "\" does not open");
    return menu;
  }
  void turnWheelIn(QMenu* menu, int notches) {
    for (int turn = 0; turn < notches; ++turn) {
      const QPointF middle(menu->width() / 2.0, menu->height() / 2.0);
      QWheelEvent wheel(middle, menu->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(menu, &wheel);
      test::drainEvents();
    }
  }

  // Opens the drop-down and picks the entry as a user does: the list opens on the screen, the
  // wheel over it brings the entry into view, a click chooses it.
  void choose(ui_library::Dropdown* dropdown, const QString& entry) {
    QMenu* menu = openList(dropdown);
    user->snap("opened_" + dropdown->labelText().toStdString());
    const QRect screen = menu->screen()->availableGeometry();
    EXPECT_LE(menu->height(), screen.height()) << "the list is higher than the screen";
    EXPECT_LE(menu->width(), screen.width()) << "the list is wider than the screen";
    QAction* wanted = nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == entry) wanted = action;
    if (!wanted) user->stop("the list has no \"" + entry.toStdString() + "\"");
    for (int turn = 0; turn < 400 && !menu->rect().contains(menu->actionGeometry(wanted)); ++turn) turnWheelIn(menu, 1);
    if (!menu->rect().contains(menu->actionGeometry(wanted))) user->stop("the wheel does not reach \"" + entry.toStdString() + "\"");
    user->snap("scrolled_to_" + entry.toStdString());
    user->click(Spot{menu, menu->actionGeometry(wanted), entry});
    if (!user->waitUntil([&] { return dropdown->shownText() == entry; }, 5s))
      user->stop("\"" + entry.toStdString() + "\" is not chosen");
  }
};

// A new account from the settings' sign-in: every field in reach and readable on each screen, the
// country far down the list chosen, the captcha's picture shown and its code typed; the cloud then
// holds the account and the program is back on the sign-in page.
TEST_P(RegistrationRoad, CreateAccount) {
  acceptLicenceAgreement();
  openTab("Settings");
  user->click("Log in / Sign up");
  user->click("Create account");
  user->waitFor("Create a new account");
  user->snap("register_form");

  user->fillIn("First name (*)", "Ina");
  user->fillIn("Last name (*)", "Staller");
  user->fillIn("Email (*)", "ina@example.com");
  user->fillIn("Password (*)", "Abcdefg1!");
  user->fillIn("Confirm password (*)", "Abcdefg1!");
  ui::RegisterForm* registration = form();
  ui_library::TextInputField* password = registration->field(ui::RegisterForm::Field::password);
  user->scrollIntoView(password);
  user->snap("password_rule");
  EXPECT_GE(password->height(), password->sizeHint().height()) << "the password rule is cut";

  // The sequence after which the program once vanished: the list opened, closed with Escape and
  // opened again by a click on the field, the wheel turned in it and on the form between.
  ui_library::Dropdown* countries = registration->countryList();
  for (int round = 0; round < 3; ++round) {
    QMenu* menu = openList(countries);
    if (round == 1) turnWheelIn(menu, 20);
    user->escape();
    if (!user->waitUntil([] { return openMenu() == nullptr; }, 5s)) user->stop("Escape does not close the country list");
    user->wheel(user->window()->mapFromGlobal(countries->mapToGlobal(countries->rect().center())), round % 2 ? 1 : -1);
  }
  user->snap("country_list_closed_again");
  // Typed, the list shrinks to what matches, its first entry ready for Enter.
  openList(countries);
  user->type("swit");
  if (!user->waitUntil([&] { return countries->shownEntries() == QStringList{"Switzerland"}; }, 5s))
    user->stop("typing \"swit\" leaves " + countries->shownEntries().join(", ").toStdString());
  user->snap("country_typed");
  user->key(Qt::Key_Return);
  if (!user->waitUntil([&] { return countries->shownText() == "Switzerland"; }, 5s)) user->stop("Enter does not choose Switzerland");
  choose(registration->jobFunctionList(), "Installer");

  QLabel* picture = registration->captchaImage();
  if (!user->waitUntil([&] { return (picture = form()->captchaImage()) != nullptr; }, 20s))
    user->stop("the captcha shows no picture");
  EXPECT_FALSE(picture->pixmap().isNull());
  user->scrollIntoView(picture);
  user->snap("captcha");
  user->clickWidget(registration->field(ui::RegisterForm::Field::captcha)->lineEdit());
  user->type(fake_cloud::kCaptchaCode);

  user->clickWidget(registration->termsField()->checkbox());
  user->snap("filled_in");
  user->clickButton("Register");
  user->waitFor("Activate your account", 30s);
  user->waitFor("Username");
  user->snap("back_at_sign_in");
  EXPECT_TRUE(user->find("ina@example.com").has_value() || [this] {
    for (auto* edit : user->shown<QLineEdit>())
      if (edit->text() == "ina@example.com") return true;
    return false;
  }()) << "the sign-in page does not take the new account's e-mail";

  const auto created = program->cloud().requests("POST", "/api/v3/users");
  ASSERT_EQ(created.size(), 1u);
  const auto body = created.front().json();
  EXPECT_EQ(body["data"]["user"]["email"], "ina@example.com");
  EXPECT_EQ(body["data"]["user"]["countryCode"], "CH");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(RegistrationRoad);

}  // namespace
}  // namespace halvex::drive
