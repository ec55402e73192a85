// The registration screen and the account and debug cards of the settings, on stand-ins.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "account_stand_ins.h"
#include "gallery.h"
#include "gallery_support.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "ui/common/common_widgets.h"
#include <QVariantAnimation>
#include "halvex_ui_library/form/text_input_field.h"
#include "shell_stand_ins.h"
#include "ui/registration/register_screen.h"
#include "ui/settings/account_cards.h"
#include "ui/settings/debug_settings_card.h"
#include "ui/settings/report_outbox.h"
#include "ui/settings/demo_mode_settings.h"
#include "ui/settings/licence_card.h"
#include "ui/settings/qv_channel_configuration.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "settings_stand_ins.h"
#include "connect_stand_ins.h"
#include "ui/settings/delete_account_card.h"
#include "ui/settings/unit_settings.h"
#include "ui/settings/usb_gateway_settings_card.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/tasks.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
using namespace ui;

// Runs the event loop three times, so that follow-up work posted while one pass runs still gets a
// later pass. It doesn't wait for timers that are not yet due.
void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The captcha flag is set before the screen is constructed, so that a captcha asked for as early
// as the constructor already meets it. The other states start from the same untouched screen and
// are made in driveRegister.
QWidget* registerScreen(const Theme& theme, const QString& state, QWidget* host) {
  auto registration = keep(std::make_shared<stand_ins::Registration>());
  registration->failCaptcha = is(state, "captcha error");
  auto* screen = new RegisterScreen(theme, english(), registration, nullptr, host);
  screen->setMinimumHeight(1900);
  return screen;
}

// Brings the built screen into the states that need input or a changed cubit state. The cast
// relies on the entry pairing this function with registerScreen, which returns a RegisterScreen.
void driveRegister(QWidget* component, const QString& state) {
  settle();
  auto* screen = static_cast<RegisterScreen*>(component);
  if (is(state, "field errors")) {
    auto* form = screen->form();
    // The texts are chosen to be refused: an address without a dot after the at sign, a password
    // of small letters only, and a confirmation that differs in its last letter. The remaining
    // fields stay as they were built.
    form->field(RegisterForm::Field::email)->setText("ina@example");
    form->field(RegisterForm::Field::password)->setText("abcdefgh");
    form->field(RegisterForm::Field::confirmPassword)->setText("abcdefgi");
    // Taken after the texts are set, because the handlers below judge this snapshot and not the
    // fields themselves. They are called directly since setText alone moves no focus, so no field
    // would report that it was left.
    const auto input = form->input();
    auto cubit = screen->cubit();
    cubit->onFirstNameInputUnfocused(input);
    cubit->onEmailInputUnfocused(input);
    cubit->onPasswordInputUnfocused(input);
    cubit->onConfirmPasswordInputUnfocused(input);
    cubit->onCountryInputUnfocused(input);
    cubit->onJobFunctionInputUnfocused(input);
    cubit->onCaptchaInputUnfocused(input);
  }
  // One copy of the current state serves three gallery states, with exactly one of the flags true.
  // For "registered" the flags become false, true, false; the rest of the state is kept.
  if (is(state, "registering") || is(state, "registered") || is(state, "registration failed")) {
    RegisterState next = screen->cubit()->state();
    next.registerRequestIsBeingProcessed = is(state, "registering");
    next.showRegistrationSuccessfulToast = is(state, "registered");
    next.showRegistrationUnsuccessfulToast = is(state, "registration failed");
    screen->cubit()->emitState(next);
  }
  // "registering" passes through this block as well as the one above, so it shows a completely
  // filled form together with the running request. "ready to register" only gets the filled form.
  if (is(state, "ready to register") || is(state, "registering")) {
    auto* form = screen->form();
    form->field(RegisterForm::Field::firstName)->setText("Ina");
    form->field(RegisterForm::Field::lastName)->setText("Staller");
    form->field(RegisterForm::Field::email)->setText("ina@example.com");
    form->field(RegisterForm::Field::password)->setText("Abcdefg1!");
    form->field(RegisterForm::Field::confirmPassword)->setText("Abcdefg1!");
    form->field(RegisterForm::Field::captcha)->setText("7K4P2");
    form->chooseCountry(cloud::Country::switzerland);
    form->chooseJobFunction(cloud::JobFunction::installer);
    form->setTermsAccepted(true);
  }
  settle();
}

QWidget* userAccountCard(const Theme& theme, const QString& state, QWidget* host) {
  auto authentication = keep(std::make_shared<stand_ins::Authentication>());
  if (!is(state, "signed out")) authentication->signIn();
  auto cubit = keep(std::make_shared<AuthenticationCubit>(authentication, nullptr, nullptr));
  auto* card = new UserAccountCard(theme, english(), cubit, [theme] {
    return new QLabel(QStringLiteral("(the sign-in invitation)"));
  }, host);
  card->setMinimumHeight(360);
  // Gives updates still queued a chance to arrive before the blocks below copy the cubit's state;
  // a copy taken too early would put older values back when it is emitted.
  settle();
  // Each block changes only the fields its state needs in a copy of the current state, so the
  // signed-in user stays in place. Here the question is asked with three reports still pending.
  if (is(state, "log out question")) {
    AuthenticationState asking = cubit->state();
    asking.numberOfPendingReports = 3;
    asking.showAreYouSureYouWantToLogoutDialog = true;
    cubit->emitState(asking);
  }
  if (is(state, "signing out")) {
    AuthenticationState busy = cubit->state();
    busy.isLogoutRequestBeingProcessed = true;
    cubit->emitState(busy);
  }
  // The one-shot signals: each raises its toast.
  if (is(state, "sign-out failed") || is(state, "outbox not counted") || is(state, "signed out by the cloud")) {
    // The three states share this block and differ in which flag is true: "outbox not counted"
    // sets countingPendingReportsFailed and leaves the other two false. The pending count is 1 in
    // all three.
    AuthenticationState signal = cubit->state();
    signal.logoutFailed = is(state, "sign-out failed");
    signal.countingPendingReportsFailed = is(state, "outbox not counted");
    signal.remoteLogout = is(state, "signed out by the cloud");
    signal.numberOfPendingReports = 1;
    cubit->emitState(signal);
  }
  return card;
}

// Only the connection differs between the two states here. The message for a missing connection
// needs a tap, which driveAccountSettings makes after the card is built.
QWidget* accountSettingsCard(const Theme& theme, const QString& state, QWidget* host) {
  auto authentication = keep(std::make_shared<stand_ins::Authentication>());
  authentication->signIn();
  auto cubit = keep(std::make_shared<AuthenticationCubit>(authentication, nullptr, nullptr));
  auto internet = keep(std::make_shared<stand_ins::Internet>());
  internet->connected = !is(state, "no internet");
  auto* card = new AccountSettingsCard(theme, english(), cubit, internet, keep(std::make_shared<stand_ins::UrlLauncher>()),
                                       "https://bff.example/redirect/account-settings", host);
  card->setMinimumHeight(420);
  return card;
}

// The tap handler is started without being awaited, and the settle after it gives it event loop
// passes to go on in. The "signed in" state is left untapped and shows the card at rest.
void driveAccountSettings(QWidget* component, const QString& state) {
  settle();
  if (is(state, "no internet")) fireAndForget(static_cast<AccountSettingsCard*>(component)->handleTap());
  settle();
}

// Prepares the answers that the dialog's checks will get, while driveDeleteAccount starts those
// checks. For "confirm, three reports" this means connected, not held, three queued and no failing
// count; for "checking" it means connected but held, with nothing queued.
QWidget* deleteAccountCard(const Theme& theme, const QString& state, QWidget* host) {
  auto authentication = keep(std::make_shared<stand_ins::Authentication>());
  authentication->signIn();
  auto cubit = keep(std::make_shared<AuthenticationCubit>(authentication, nullptr, nullptr));
  auto internet = keep(std::make_shared<stand_ins::Internet>());
  internet->connected = !is(state, "no internet");
  internet->held = is(state, "checking");
  auto reports = keep(std::make_shared<stand_ins::Reports>());
  reports->queued = is(state, "confirm, three reports") ? 3 : 0;
  reports->failCount = is(state, "outbox not counted");
  auto* card = new DeleteAccountCard(theme, english(), cubit,
                                     {authentication, internet, reports, keep(std::make_shared<stand_ins::UrlLauncher>())},
                                     "https://bff.example/redirect/delete-account", host);
  card->setMinimumHeight(420);
  // The check still running is answered once the shot is taken, so that it ends.
  if (internet->held) QObject::connect(host, &QObject::destroyed, [internet] { internet->pending.complete(); });
  return card;
}

void driveDeleteAccount(QWidget* component, const QString& state) {
  settle();
  if (!is(state, "signed in")) static_cast<DeleteAccountCard*>(component)->body()->cubit()->handleDialog();
  settle();
}

QWidget* usbGatewayCard(const Theme& theme, const QString&, QWidget* host) {
  auto cubit = keep(std::make_shared<UsbGatewaySettingsCardCubit>(stand_ins::closedConnectorHandler(),
                                                                  keep(std::make_shared<stand_ins::NoGateways>())));
  cubit->emitState({true, "Halvex YKN (COM3)"});
  auto* box = new QWidget(host);
  auto* column = new QVBoxLayout(box);
  column->addWidget(new UsbGatewaySettingsCard(theme, english(), cubit, [] {}));
  // The stretch takes up the spare height, so the card keeps its own height at the top of the box
  // instead of growing with the host.
  column->addStretch(1);
  return box;
}

QWidget* unitCard(const Theme& theme, const QString& state, QWidget* host) {
  auto cubit = keep(std::make_shared<SettingsCubit>(nullptr));
  // Builds a full list with one unit for each adjustable category and replaces only two of them in
  // "chosen units": temperature becomes degreeFahrenheit and airFlow takes the last choosable
  // unit. That last step needs a list of choosable units that is not empty.
  SettingsState units;
  for (auto category : units::adjustableUnitCategories()) {
    auto unit = units::defaultUnit(category);
    if (is(state, "chosen units") && category == units::UnitCategory::temperature) unit = units::Unit::degreeFahrenheit;
    if (is(state, "chosen units") && category == units::UnitCategory::airFlow) unit = units::choosableUnits(category).back();
    units.units.emplace_back(category, unit);
  }
  cubit->emitState(units);
  auto* card = new UnitSettingsCard(theme, english(), cubit, host);
  return card;
}

QWidget* debugCard(const Theme& theme, const QString& state, QWidget* host) {
  auto settings = keep(std::make_shared<stand_ins::DebugSettings>());
  // The stored values have to be in place before start, and the settle after it comes before the
  // cubit's state is copied below. The copies then keep the debug and file settings and change
  // just the external profile fields.
  settings->values["debug"] = true;
  settings->values["files"] = is(state, "log to files");
  auto cubit = keep(std::make_shared<DebugSettingsCubit>(settings));
  cubit->start();
  settle();
  auto* card = new DebugSettingsCard(theme, english(), cubit, host);
  if (is(state, "external profiles on")) {
    // As while the external profiles are loaded: the card names their folder, which a tap opens.
    DebugSettingsState on = cubit->state();
    on.loadExternalProfiles = true;
    on.externalProfilesFolder = "/home/installer/.local/share/Halvex/Ovrella/ExternalProfiles";
    cubit->emitState(on);
  }
  if (is(state, "external profiles failed")) {
    // As after a check of the external profiles folder: the dialog lists the failed files.
    DebugSettingsState checked = cubit->state();
    checked.loadExternalProfiles = true;
    checked.externalProfileErrors = {{"PROFILE_DDV_09_BROKEN.xml", {"Device Profile is not a valid XML file."}},
                                     {"PROFILE_DDV_09_BROKEN.yaml",
                                      {"UI Profile does not have a corresponding Device Profile."}}};
    cubit->emitState(checked);
  }
  card->setMinimumHeight(760);
  return card;
}

QWidget* outboxCard(const Theme& theme, const QString& state, QWidget* host) {
  auto authentication = keep(std::make_shared<stand_ins::Authentication>());
  authentication->signIn();
  auto reports = keep(std::make_shared<stand_ins::Reports>());
  if (!is(state, "empty")) {
    reports->queued = is(state, "one report") ? 1 : 3;
  }
  if (is(state, "upload failed")) {
    // The failures are added before start, so they are there when the cubit first reads the
    // reports. Two different kinds of error, each with its own correlation id, show how the card
    // lists more than one.
    reports->failures.push_back(report::MidReportError::of(report::NoNetworkException(CorrelationId("CORVAN:1"))));
    reports->failures.push_back(report::MidReportError::of(report::CloudDownException(CorrelationId("CORVAN:2"))));
  }
  auto cubit = keep(std::make_shared<ReportOutboxCubit>(authentication, reports));
  cubit->start();
  settle();
  // The upload is only marked as running in the state; none is started, so this state can't end by
  // itself while it is shown. The copy comes after the settle in order to keep the queued reports.
  if (is(state, "uploading")) {
    ReportOutboxState busy = cubit->state();
    busy.tryingToUploadReports = true;
    cubit->emitState(busy);
  }
  return new ReportOutboxCard(theme, english(), cubit, nullptr, host);
}

QWidget* demoPage(const Theme& theme, const QString& state, QWidget* host) {
  auto settings = keep(std::make_shared<stand_ins::GeneralSettings>());
  // Demo mode is on in both "demo on" and "expert mode"; only the latter also turns on the expert
  // setting and the banner. All three are set before the cubit is created.
  settings->demo.set(!is(state, "demo off"));
  settings->expert.set(is(state, "expert mode"));
  settings->banner.set(is(state, "expert mode"));
  auto cubit = std::make_shared<DemoModeSettingsCubit>(settings);
  auto* page = new DemoModeSettingsWidget(theme, english(), cubit, [] {}, host);
  page->setMinimumHeight(600);
  settle();
  return page;
}

QWidget* licenceCard(const Theme& theme, const QString& state, QWidget* host) {
  auto licenses = keep(std::make_shared<stand_ins::LicenseAgreements>());
  if (is(state, "mainland China")) licenses->icp = "京ICP备12345678号";
  auto cubit = std::make_shared<LicenseCubit>(keep(std::make_shared<stand_ins::GeneralSettings>()),
                                              keep(std::make_shared<stand_ins::UrlLauncher>()), licenses, "");
  cubit->start();
  settle();
  return new LicenseCard(theme, *english(), cubit, nullptr, host);
}

QWidget* channelCard(const Theme& theme, const QString& state, QWidget* host) {
  auto service = keep(std::make_shared<stand_ins::ChannelConfiguration>());
  if (is(state, "pp only, 45 s")) {
    service->modes.add(usb::ScanMode::ppOnly);
    service->waitTimes.add(45);
  }
  auto cubit = std::make_shared<QvChannelConfigurationCubit>(service, nullptr);
  auto* content = new QvChannelConfigurationCardContent(theme, english(), cubit);
  // Expanding starts a size animation; the drive step of this entry moves it to its end before the
  // row is shown.
  if (is(state, "interval open")) content->intervalRow()->setExpanded(true);
  return new LabeledCard(theme, qtext(english()->qvChannelConfiguration()), content, nullptr, std::nullopt, nullptr, host);
}

}  // namespace

// Each entry ties the names of its states to a function that builds the component and one that
// drives it afterwards. The names must match the texts compared in those functions letter for
// letter, because a name that matches nothing takes the default path without an error: "signed in"
// of UserAccountCard works in just this way. The drive functions cast the component, so a builder
// and its driver have to be changed together.
void addSettingsCardEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back({"RegisterScreen",
                     {"empty", "field errors", "ready to register", "captcha error", "registering", "registered",
                      "registration failed"},
                     true,
                     registerScreen, driveRegister});
  // The builder has already emitted the state, so driving only needs to let the card and its
  // toasts or dialog catch up.
  entries.push_back({"UserAccountCard",
                     {"signed in", "signing out", "log out question", "signed out", "sign-out failed",
                      "outbox not counted", "signed out by the cloud"},
                     true, userAccountCard, [](QWidget*, const QString&) { settle(); }});
  entries.push_back({"AccountSettingsCard", {"signed in", "no internet"}, true, accountSettingsCard,
                     driveAccountSettings});
  entries.push_back({"DeleteAccountCard",
                     {"signed in", "checking", "confirm, no reports", "confirm, three reports", "no internet",
                      "outbox not counted"},
                     true, deleteAccountCard, driveDeleteAccount});
  entries.push_back({"UsbGatewaySettingsCard", {"gateway open"}, true, usbGatewayCard,
                     [](QWidget*, const QString&) { settle(); }});
  entries.push_back({"UnitSettingsCard", {"default units", "chosen units"}, true, unitCard,
                     [](QWidget*, const QString&) { settle(); }});
  entries.push_back({"ReportOutboxCard", {"empty", "one report", "uploading", "upload failed"}, true, outboxCard,
                     [](QWidget*, const QString&) { settle(); }});
  entries.push_back({"DemoModeSettingsWidget", {"demo off", "demo on", "expert mode"}, true, demoPage,
                     [](QWidget*, const QString&) { settle(); }});
  entries.push_back({"LicenseCard", {"agreement only", "mainland China"}, true, licenceCard,
                     [](QWidget*, const QString&) { settle(); }});
  entries.push_back({"QvChannelConfigurationCard", {"stored defaults", "pp only, 45 s", "interval open"}, true,
                     channelCard, [](QWidget* component, const QString&) {
                       settle();
                       // Sets the animation to its full duration, so an opened row has its final
                       // size at once and the picture doesn't depend on timing. Nothing happens if
                       // the card has no Expandable.
                       if (auto* row = component->findChild<Expandable*>())
                         row->sizeAnimation()->setCurrentTime(row->sizeAnimation()->duration());
                       settle();
                     }});
  entries.push_back({"DebugSettingsCard", {"debug mode", "log to files", "external profiles on", "external profiles failed"}, true, debugCard,
                     [](QWidget*, const QString&) { settle(); }});
}

}  // namespace halvex::gallery
