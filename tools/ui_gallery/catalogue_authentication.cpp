// The sign-in, licence agreement and settings screens in each of their states, on stand-ins.
#include <QApplication>
#include <QtTest/QTest>
#include <QVBoxLayout>

#include "gallery.h"
#include "gallery_support.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "l10n/app_localizations_delegate.h"
#include "settings_stand_ins.h"
#include "shell_stand_ins.h"
#include "ui/authentication/authentication_wrapper.h"
#include "ui/authentication/login_screen.h"
#include "ui/licence_agreement/licence_agreement_views.h"
#include "account_stand_ins.h"
#include "ui/settings/account_cards.h"
#include "ui/settings/delete_account_card.h"
#include "ui/settings/settings_screen.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui;

// One pass may post new events, such as a layout request after a state change. Three passes let
// short chains of these run out, and the loop never blocks when nothing is pending.
void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The state name is ignored here: the same empty form is built for all states, and driveLogin then
// puts it into the wanted one.
QWidget* loginScreen(const Theme& theme, const QString&, QWidget* host) {
  auto authentication = keep(std::make_shared<stand_ins::Authentication>());
  auto* screen = new LoginScreen(theme, english(), authentication, nullptr, host);
  screen->setMinimumHeight(640);
  return screen;
}

// Works on the widget that loginScreen returned; the static casts rely on that pairing, so this
// driver cannot serve another component.
void driveLogin(QWidget* component, const QString& state) {
  auto cubit = static_cast<LoginScreen*>(component)->cubit();
  auto* form = static_cast<LoginScreen*>(component)->form();
  // Starts from a default state and changes only what the branch needs. "empty" matches no branch
  // and so emits the defaults.
  LoginState next;
  if (is(state, "field errors")) {
    next.emailInputError = LoginFormError::invalidEmail;
    next.passwordInputError = LoginFormError::required;
  } else if (is(state, "wrong password")) {
    next.passwordInputError = LoginFormError::wrongCredentials;
  } else if (is(state, "signing in")) {
    next.loginRequestIsBeingProcessed = true;
  } else if (is(state, "too many requests")) {
    next.loginStatus = cloud::LoginStatus::tooManyRequests;
  } else if (is(state, "cloud unavailable")) {
    next.loginStatus = cloud::LoginStatus::cloudUnavailable;
  } else if (is(state, "account not activated")) {
    next.loginStatus = cloud::LoginStatus::accountNotActivated;
  } else if (is(state, "no internet")) {
    next.loginStatus = cloud::LoginStatus::noInternetConnection;
  } else if (is(state, "unknown error")) {
    next.loginStatus = cloud::LoginStatus::unknownError;
  }
  if (!is(state, "empty")) {
    // The text fits the errors shown: an address without a top-level domain for the invalid email,
    // and an empty password for the required field. The other filled states get a complete pair.
    form->emailField()->setText(is(state, "field errors") ? "erika@example" : "erika@example.com");
    form->passwordField()->setText(is(state, "field errors") ? "" : "Secret123!");
  }
  // Emitted after the fields are filled, so the chosen state is the last one set here, whatever
  // the text changes may have caused.
  cubit->emitState(next);
  settle();
}

std::shared_ptr<AuthenticationCubit> authenticationCubit(bool signedIn) {
  auto authentication = keep(std::make_shared<stand_ins::Authentication>());
  // Signing in comes before the cubit is created, so the cubit is built on an authentication that
  // already has its user.
  if (signedIn) authentication->signIn();
  return keep(std::make_shared<AuthenticationCubit>(authentication, nullptr, nullptr));
}

QWidget* wrapper(const Theme& theme, const QString& state, QWidget* host) {
  auto cubit = authenticationCubit(is(state, "signed in"));
  // The cloud flag is off in one state only: "signed out" and "signed in" give true, "signed out,
  // cloud off" gives false.
  auto cloudConnection = keep(std::make_shared<stand_ins::StoredFlag>(!is(state, "signed out, cloud off")));
  // Both page factories capture by value, because they can be called after this function has
  // returned. The second also shares ownership of the flag whose stream it hands over.
  auto* page = new AuthenticationWrapper(
      cubit,
      [theme] {
        return new StyledText(QStringLiteral("Devices you connect show their events here."),
                              theme.textTheme.bodyLarge, 0);
      },
      [theme, cloudConnection] {
        return new AuthenticationSection(theme, english(), true, cloudConnection->stream(), nullptr);
      },
      host);
  page->setMinimumHeight(700);
  return page;
}

std::shared_ptr<LicenseAgreementCubit> licenseCubit(bool loaded) {
  auto cubit = keep(std::make_shared<LicenseAgreementCubit>(keep(std::make_shared<stand_ins::VersionChecker>()),
                                                           keep(std::make_shared<stand_ins::LicenseAgreements>())));
  // Without start() the cubit remains in its initial state, which is what the "loading" entry
  // shows.
  if (loaded) cubit->start();
  return cubit;
}

LicenseAgreementViewContext licenseContext(const Theme& theme, std::shared_ptr<LicenseAgreementCubit> cubit) {
  return {theme, english(), std::move(cubit), "Halvex Ovrella", nullptr};
}

// Shared by the modal and the full-screen agreement. States other than the decline question need
// only the settling.
void askDecline(QWidget* component, const QString& state) {
  settle();
  if (!is(state, "decline question")) return;
  auto* modal = qobject_cast<LicenseAgreementModal*>(component);
  // The component is either the modal itself or a plain box around the screen. The child lookup is
  // not checked for null, so a new entry using this driver must contain a LicenseAgreementScreen.
  auto* button = modal ? modal->declineButton() : component->findChild<LicenseAgreementScreen*>()->declineButton();
  button->click();
  settle();
}

QWidget* settingsScreen(const Theme& theme, const QString& state, QWidget* host) {
  auto settings = keep(std::make_shared<stand_ins::GeneralSettings>());
  settings->demo.set(true);
  auto general = keep(std::make_shared<GeneralSettingsCubit>(keep(std::make_shared<stand_ins::Authentication>()),
                                                             settings, nullptr));
  SettingsScreenCards cards;
  cards.cloudSupported = !is(state, "no cloud support");
  // Copied into a local so that the factory below captures one bool and not the whole cards
  // structure, which is still being filled.
  const bool cloudSupported = cards.cloudSupported;
  cards.generalSettings = [theme, general, cloudSupported] {
    return new GeneralSettingsCard(theme, english(), general, cloudSupported, {});
  };
  cards.appVersion = [theme] {
    return new AppVersionCard(theme, *english(), QStringLiteral("Halvex Ovrella"), QStringLiteral("6.10.8+2043"), nullptr);
  };
  // The three account factories are set in this state only; in the others they stay empty.
  if (is(state, "signed in")) {
    // The account cards of a signed-in user above and below the others.
    auto authentication = keep(std::make_shared<stand_ins::Authentication>());
    authentication->signIn();
    // The account cards share this one cubit, and the delete card also gets the authentication
    // beneath it, so they all refer to the same user.
    auto signedIn = keep(std::make_shared<AuthenticationCubit>(authentication, nullptr, nullptr));
    auto internet = keep(std::make_shared<stand_ins::Internet>());
    auto launcher = keep(std::make_shared<stand_ins::UrlLauncher>());
    auto reports = keep(std::make_shared<stand_ins::Reports>());
    cards.userAccount = [theme, signedIn] { return new UserAccountCard(theme, english(), signedIn, nullptr); };
    cards.accountSettings = [theme, signedIn, internet, launcher] {
      return new AccountSettingsCard(theme, english(), signedIn, internet, launcher, "https://bff.example/a");
    };
    cards.deleteAccount = [theme, signedIn, authentication, internet, reports, launcher] {
      return new DeleteAccountCard(theme, english(), signedIn, {authentication, internet, reports, launcher},
                                   "https://bff.example/d");
    };
  }
  auto* screen = new SettingsScreen(theme, cards, host);
  // The three extra account cards need more height than the general and version cards alone.
  screen->setMinimumHeight(is(state, "signed in") ? 1100 : 760);
  return screen;
}

}  // namespace

// Declared by hand, so the definition has to keep this exact name, namespace and signature or the
// program will not link.
void addSettingsCardEntries(std::vector<GalleryEntry>& entries);

// Each entry names a component and its states, then gives a builder and a driver to run on the
// built widget. The state names are matched as text in both, so a renamed state silently falls
// through to the default appearance unless its comparisons are renamed too.
void addAuthenticationEntries(std::vector<GalleryEntry>& entries) {
  addSettingsCardEntries(entries);
  entries.push_back({"LoginScreen",
                     {"empty", "field errors", "wrong password", "signing in", "too many requests", "cloud unavailable",
                      "account not activated", "no internet", "unknown error"},
                     true, loginScreen, driveLogin});
  // The builder has already applied the state, so the driver only lets pending events run.
  entries.push_back({"AuthenticationWrapper", {"signed out", "signed out, cloud off", "signed in"}, true, wrapper,
                     [](QWidget*, const QString&) { settle(); }});
  entries.push_back({"LicenseAgreementModal", {"loading", "document", "decline question", "reading"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       // "loading" leaves the cubit unstarted, while "reading" starts it and turns
                       // the second argument off. "document" and "decline question" are built
                       // alike and differ only through askDecline.
                       auto* modal = new LicenseAgreementModal(licenseContext(theme, licenseCubit(!is(state, "loading"))),
                                                               !is(state, "reading"), [] {}, host);
                       modal->setMinimumHeight(700);
                       return modal;
                     },
                     askDecline});
  entries.push_back({"LicenseAgreementScreen", {"document", "decline question", "reading"}, true,
                     [](const Theme& theme, const QString& state, QWidget* host) -> QWidget* {
                       // The screen sits in a box that carries the minimum height; with zero
                       // margins it fills that box. askDecline finds it there as a child.
                       auto* box = new QWidget(host);
                       box->setMinimumHeight(700);
                       auto* layout = new QVBoxLayout(box);
                       layout->setContentsMargins(0, 0, 0, 0);
                       // There is no "loading" state in this entry, so the cubit is always
                       // started.
                       layout->addWidget(new LicenseAgreementScreen(licenseContext(theme, licenseCubit(true)),
                                                                    {!is(state, "reading")}, [] {}, [] {}));
                       return box;
                     },
                     askDecline});
  entries.push_back({"SettingsScreen", {"general", "disable cloud dialog", "no cloud support", "signed in"}, true,
                     settingsScreen,
                     [](QWidget* component, const QString& state) {
                       // The first settling comes before the card is looked up and clicked, so
                       // that pending creation and layout work is done by then.
                       settle();
                       if (!is(state, "disable cloud dialog")) return;
                       // "disable cloud dialog" is built exactly like "general"; this click on the
                       // cloud switch makes the difference. Cloud support is on in this state.
                       QTest::mouseClick(component->findChild<GeneralSettingsCard*>()->cloudSwitch(), Qt::LeftButton);
                       settle();
                     }});
}

}  // namespace halvex::gallery
