/*
 * Runs the licence agreement's cubit and views on the real licence service and a settings file,
 * from the first question to accepting or declining. Each test calls startUp, which builds a new
 * cubit and waits for its check, then usually puts a modal or a screen into the shared window and
 * presses buttons by their text. A second startUp on the same settings stands for the next start
 * of the program, so what was stored decides whether the agreement is asked again. Exits, closes
 * and version checks are only counted; the last test alone lets the program really end, in a child
 * process.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "application/platform/os_api.h"
#include "application/services/license_agreement/license_agreement_service.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/web_view/halvex_web_view.h"
#include "infrastructure/data_provider/app_configuration_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "../common/screen_test_support.h"
#include "support/settings_fixture.h"
#include "ui/common/exit_app.h"
#include "ui/licence_agreement/licence_agreement_views.h"

namespace halvex::test {
namespace {

using ui::LicenseAgreementStateKind;

// Fixed answers keep the service independent of how the test program itself is packaged.
class FixedPackage final : public platform_information::AppVersionProvider {
public:
  QCoro::Task<std::string> version() override { co_return "6.10.8"; }
  QCoro::Task<std::string> buildNumber() override { co_return "2043"; }
  QCoro::Task<std::string> packageName() override { co_return "com.halvex.ovrella"; }
};

// Counts the version checks the agreement starts.
class CountingVersionChecker final : public cloud::VersionCheckerService {
public:
  QCoro::Task<void> checkForVersionUpdates() override {
    ++checks;
    co_return;
  }
  // Nothing here puts an event into the two subjects, so their streams stay silent and only the
  // count of checks matters.
  Stream<cloud::AppVersionCheckerState> appVersionCheckerStateStream() override { return states.stream(); }
  Stream<cloud::AppVersionUpdateActions> appVersionUpdateActionsStream() override { return actions.stream(); }
  void updateApp() override {}
  void exitApp() override {}
  void skipUpdate() override {}
  BroadcastSubject<cloud::AppVersionCheckerState> states;
  BroadcastSubject<cloud::AppVersionUpdateActions> actions;
  int checks = 0;
};

// The agreement on the real licence service: the accepted version goes to the settings file.
class LicenceAgreementTest : public SettingsFixture {
protected:
  // Registers the settings and licence services in the locator, from which startUp later takes
  // them.
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) {
      settings::addSettingsRepository(s);
      settings::addGeneralSettingsServices(s);
      app_configuration::addLicenseRepository(s);
    });
    // Replaces the end of the program by a count, so that pressing "Yes" does not stop the test
    // run.
    ui::setExitAppHandler([this] { ++exits; });
  }
  void TearDown() override {
    // The handler refers to this fixture, so it is removed before the fixture is destroyed.
    ui::setExitAppHandler(nullptr);
    // Closed while the services still exist, ahead of the base class's clean-up. It is null if a
    // test never got as far as startUp.
    if (cubit) cubit->close();
    SettingsFixture::TearDown();
  }

  // A holder as the root makes it at start-up, with its check finished.
  std::shared_ptr<ui::LicenseAgreementCubit> startUp() {
    // The previous start is ended first, so two cubits never work on the same settings at once.
    if (cubit) cubit->close();
    auto locator = ioc::serviceLocator();
    // The service is new for each start, while the repository and the settings come from the same
    // locator.
    auto service = app_configuration::LicenseAgreementServiceFactory::create(
        locator->get<app_configuration::LicenseRepository>(), std::make_shared<FixedPackage>(),
        locator->get<settings::GeneralSettingsServices>(),
        std::make_shared<app_configuration::AppConfigurationRepositoryImpl>(), std::make_shared<FixedOsApi>());
    // The version checker is shared by all starts of a test, so its count adds up over them.
    cubit = std::make_shared<ui::LicenseAgreementCubit>(versions, service);
    cubit->start();
    // The check runs asynchronously; without this wait a test could read the state before it is
    // settled.
    EXPECT_TRUE(processEventsUntil([&] { return cubit->state().isLoaded(); }));
    return cubit;
  }
  // Takes the cubit as it is at the call, so startUp has to come first. Links are recorded instead
  // of opened.
  ui::LicenseAgreementViewContext context() {
    return {ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")), cubit, "Halvex Ovrella",
            [this](const QUrl& url) { links.push_back(url); }};
  }
  QStringList texts() {
    QStringList shown;
    // Visibility is judged relative to the window, so texts inside hidden parents are left out
    // even though their widgets still exist.
    for (auto* text : window.findChildren<ui_library::StyledText*>())
      if (text->isVisibleTo(&window)) shown << text->text();
    return shown;
  }
  ui_library::HalvexDialog* question() { return shownDialog(window); }
  // The qualified name is needed, as the member would otherwise hide the free function and call
  // itself.
  void press(const QString& text) { test::press(window, text); }
  // The window is the parent and owns the modal. Its close callback only counts.
  ui::LicenseAgreementModal* showModal() {
    auto* modal = new ui::LicenseAgreementModal(context(), true, [this] { ++closes; }, &window);
    window.resize(1280, 800);
    modal->resize(window.size());
    window.show();
    drainEvents();
    return modal;
  }

  std::shared_ptr<CountingVersionChecker> versions = std::make_shared<CountingVersionChecker>();
  std::shared_ptr<ui::LicenseAgreementCubit> cubit;
  // Declared after the cubit and so destroyed before it: the views in the window go while the
  // fixture still holds the cubit.
  QWidget window;
  std::vector<QUrl> links;
  int exits = 0;
  int closes = 0;
};

TEST_F(LicenceAgreementTest, AtTheFirstStartTheAgreementIsAskedAndTheDocumentShown) {
  startUp();
  EXPECT_EQ(cubit->state().kind, LicenseAgreementStateKind::toBeAccepted);
  // The file name carries the version that accepting later stores as "LicensesV5.2.3".
  EXPECT_EQ(cubit->state().uri, "assets/licenses/halvex_LicensesV5.2.3_en_windows.html");
  EXPECT_EQ(versions->checks, 0) << "no version check before the agreement is accepted";
  showModal();
  auto* document = window.findChild<ui_library::HalvexWebView*>();
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(processEventsUntil([&] { return document->isLoaded(); }));
  EXPECT_FALSE(document->html().isEmpty());
}

TEST_F(LicenceAgreementTest, DeclineThenNoKeepsTheAgreementAndStoresNothing) {
  startUp();
  showModal();
  // The second round shows that "No" leaves the agreement usable and that declining asks again.
  for (int round = 0; round < 2; ++round) {
    press("Decline");
    ASSERT_NE(question(), nullptr) << "round " << round;
    EXPECT_TRUE(texts().contains("Are you sure you want to decline?"));
    EXPECT_TRUE(texts().contains("Declining the General Terms of Use will close the Halvex Ovrella."));
    press("No");
    EXPECT_EQ(question(), nullptr);
  }
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(fileContent().contains("halvexLicenseAcceptedVersionKey"));
  EXPECT_EQ(startUp()->state().kind, LicenseAgreementStateKind::toBeAccepted) << "the next start asks again";
}

// A click where the user sees it: to the widget drawn there.
void clickAt(QWidget& window, QPoint at) {
  // QTest sends a click to the widget it is given, whatever lies on top, so the topmost child at
  // this point has to be found first.
  QWidget* under = window.childAt(at);
  // childAt gives null where no child covers the point; the click then goes to the window itself.
  if (!under) under = &window;
  QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, at));
}

// A click beside the alert closes it without an answer; a click on its card keeps it. The
// agreement stays with both actions, and "Decline" asks again.
TEST_F(LicenceAgreementTest, AClickBesideTheDeclineAlertClosesItWithoutAnAnswer) {
  startUp();
  showModal();
  press("Decline");
  ASSERT_NE(question(), nullptr);
  QWidget* card = question()->card();
  // Halfway across the card and 6 pixels below its top edge, so still on the alert.
  clickAt(window, card->mapTo(&window, QPoint(card->width() / 2, 6)));
  drainEvents();
  ASSERT_NE(question(), nullptr) << "a click on the alert itself does not close it";
  // Near the lower left corner; in a window of 1280 by 800 this is the point (8, 792), beside the
  // alert.
  clickAt(window, QPoint(8, window.height() - 8));
  drainEvents();
  EXPECT_EQ(question(), nullptr);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(closes, 0);
  press("Decline");
  EXPECT_NE(question(), nullptr) << "declining again asks again";
  press("No");
  EXPECT_FALSE(fileContent().contains("halvexLicenseAcceptedVersionKey"));
}

TEST_F(LicenceAgreementTest, DeclineThenYesEndsTheProgramAndStoresNothing) {
  startUp();
  showModal();
  press("Decline");
  press("Yes");
  // Waits for the count, since the exit may be requested only once the event loop runs again.
  EXPECT_TRUE(processEventsUntil([&] { return exits == 1; }));
  EXPECT_FALSE(fileContent().contains("halvexLicenseAcceptedVersionKey"));
}

TEST_F(LicenceAgreementTest, AcceptedAgreementIsNotAskedAgain) {
  startUp();
  showModal();
  press("Accept");
  EXPECT_TRUE(processEventsUntil([&] { return closes == 1; })) << "the dialog closes";
  // Accepting starts the first version check; the next start adds the second one.
  EXPECT_EQ(versions->checks, 1);
  EXPECT_EQ(fileContent()["halvexLicenseAcceptedVersionKey"], "LicensesV5.2.3");
  // Another start on the same settings.
  startUp();
  EXPECT_EQ(cubit->state().kind, LicenseAgreementStateKind::accepted);
  EXPECT_EQ(versions->checks, 2) << "the start-up check of an accepted agreement starts the version check";
  // Loads the agreement again without the start-up check, so the count stays at 2 although the
  // agreement is accepted.
  runTask(cubit->loadLicenseAgreement(false));
  EXPECT_EQ(versions->checks, 2) << "a reload from the settings does not";
}

TEST_F(LicenceAgreementTest, OnMobileWidthsTheScreenReplacesItselfWithTheMainRouteAfterAccepting) {
  startUp();
  int mainShown = 0;
  // The first callback stands for going to the main route; no callback for going back is given.
  auto* screen = new ui::LicenseAgreementScreen(context(), {true}, [&] { ++mainShown; }, nullptr, &window);
  window.resize(400, 760);
  screen->resize(window.size());
  window.show();
  drainEvents();
  press("Accept");
  EXPECT_TRUE(processEventsUntil([&] { return mainShown == 1; }));
}

TEST_F(LicenceAgreementTest, AScreenOpenedForReadingHasNoActionsAndIgnoresTheState) {
  startUp();
  int backs = 0;
  // The navigation callback fails the test if it is called at all.
  auto* screen = new ui::LicenseAgreementScreen(context(), {false}, [] { FAIL() << "navigated"; }, [&] { ++backs; }, &window);
  window.resize(400, 760);
  screen->resize(window.size());
  window.show();
  drainEvents();
  EXPECT_EQ(screen->acceptButton(), nullptr);
  // The cubit is shared, so its state can ask for the decline question while this screen is open;
  // a screen for reading must not show it.
  runTask(cubit->displayDeclineConfirmation(true));
  drainEvents();
  EXPECT_EQ(question(), nullptr);
}

// The real end of the program: a child process presses "Yes" and must end with code 0.
TEST_F(LicenceAgreementTest, ConfirmingTheDeclineExitsWithCodeZero) {
  // In this style the child runs the test program anew up to this statement instead of going on
  // from a fork, which matters for a Qt program with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child removes the counting handler so that "Yes" really ends it. It then handles events
  // for up to five seconds; if it is still running after that, it leaves with code 3, which fails
  // the expected code 0.
  EXPECT_EXIT(
      {
        ui::setExitAppHandler(nullptr);
        startUp();
        showModal();
        press("Decline");
        press("Yes");
        processEventsUntil([] { return false; }, std::chrono::seconds(5));
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace halvex::test
