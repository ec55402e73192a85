/*
 * Drives the general settings card through language, cloud connection and demo mode, with real
 * services and a fake cloud behind it. SetUp signs in, waits until the authentication cubit knows
 * it, and only then builds the settings cubit and the card. Actions start in the widgets, run
 * through the cubit into the services, and come back as state changes that the card shows later,
 * so most checks wait in the event loop. What must survive a restart is read from the storage file
 * itself. One test without the fixture covers how device locales map to languages.
 */
#include <fstream>

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "../authentication/authentication_fixture.h"
#include "../common/screen_test_support.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "shared/async/tasks.h"
#include "ui/authentication/authentication_cubit.h"
#include "ui/settings/settings_screen.h"

namespace halvex::test {
namespace {

// Lets a test start the change without awaiting it and still learn of an exception. The shared
// pointers are taken by value, so the coroutine keeps the cubit and the failure slot alive until
// it ends.
QCoro::Task<void> disableCloud(std::shared_ptr<ui::GeneralSettingsCubit> cubit, std::shared_ptr<std::exception_ptr> failure) {
  try {
    auto disabling = cubit->updateCloudConnectionStatus(false);
    co_await std::move(disabling);
  } catch (...) {
    *failure = std::current_exception();
  }
}

// The general settings card on the real settings services, signed in at the fake cloud.
class GeneralSettingsTest : public AuthenticationFixture {
protected:
  void SetUp() override {
    signIn();
    authenticationCubit = std::make_shared<ui::AuthenticationCubit>(authentication(), remoteLogoutListener(), reports());
    ASSERT_TRUE(processEventsUntil([&] { return authenticationCubit->state().isAuthenticated; }));
    cubit = makeCubit();
    showCard();
  }
  // The card goes first, while the cubit it was built on is still open. Deleting a child also
  // takes it out of its parent, so the window doesn't delete it again.
  void TearDown() override {
    delete card;
    cubit->close();
    authenticationCubit->close();
  }
  // Each call gives a separate cubit on the same services, which lets a test play the next program
  // start.
  std::shared_ptr<ui::GeneralSettingsCubit> makeCubit() {
    return std::make_shared<ui::GeneralSettingsCubit>(authentication(), settingsServices(), reports());
  }
  std::shared_ptr<settings::GeneralSettingsServices> settingsServices() {
    return ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  }
  void showCard() {
    ui::GeneralSettingsCardActions actions;
    actions.openDemoModeSettings = [this] { ++demoOpened; };
    // The action holds the cubit through its own shared pointer and doesn't reach it through the
    // fixture.
    auto auth = authenticationCubit;
    actions.signOut = [auth] { fireAndForget(auth->revokeAuthenticatedUser()); };
    card = new ui::GeneralSettingsCard(ui_library::Theme::light(), englishTexts(), cubit, true, actions, &window);
    window.resize(900, 900);
    card->resize(window.size());
    window.show();
    // The locale is empty until the language settings have been loaded; tests may rely on it from
    // here on.
    ASSERT_TRUE(processEventsUntil([&] { return cubit->state().locale.has_value(); }));
    drainEvents();
  }
  // Reads the file on disk, not the service, so a value held only in memory doesn't pass. A
  // missing or empty file gives false without being parsed, and an absent key compares as JSON
  // null.
  bool stored(const char* key, const nlohmann::json& value) {
    std::ifstream in(home.dataHome() / "Halvex" / "Ovrella" / "local_storage.dat");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return !text.empty() && nlohmann::json::parse(text).value(key, nlohmann::json()) == value;
  }
  ui_library::HalvexDialog* dialog() { return shownDialog(window); }
  void press(const QString& text) { test::press(window, text); }
  void flipCloudSwitch() {
    QTest::mouseClick(card->cloudSwitch(), Qt::LeftButton);
    drainEvents();
  }

  std::shared_ptr<ui::AuthenticationCubit> authenticationCubit;
  std::shared_ptr<ui::GeneralSettingsCubit> cubit;
  QWidget window;
  ui::GeneralSettingsCard* card = nullptr;
  int demoOpened = 0;
};

TEST_F(GeneralSettingsTest, AChosenLanguageAppliesAtOnceAndPersists) {
  EXPECT_EQ(cubit->state().locale, "en") << "no stored language and an English interface";
  EXPECT_EQ(card->languageList()->valueText(), "English");
  // 3 is the zero-based place of Deutsch in the language list, as 5 is that of Русский in the next
  // test.
  card->languageList()->handleSelection({"Deutsch", false, 3});
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().locale == "de"; }));
  EXPECT_TRUE(stored("SAVED_SELECTED_LANGUAGE", "de"));
  // The label follows the state by way of the event loop, so it needs a wait of its own.
  ASSERT_TRUE(processEventsUntil([&] { return card->languageList()->valueText() == "Deutsch"; }));
  // The next start reads it, whatever the system language.
  auto next = makeCubit();
  // French is a supported language too, so if the system language won over the stored one, the
  // result would be "fr".
  runTask(next->loadLanguageSettings("fr_FR"));
  EXPECT_EQ(next->state().locale, "de");
  // Counting catches both a missing mark and a second one left on the former language.
  const auto selected = std::count_if(next->state().supportedLanguages.begin(), next->state().supportedLanguages.end(),
                                      [](const ui::Language& l) { return l.selected; });
  EXPECT_EQ(selected, 1);
  next->close();
}

// The opened list is in the program's order of its languages and marks the language in use, also
// after a change.
TEST_F(GeneralSettingsTest, TheLanguageListIsInOrderAndMarksTheCurrentLanguage) {
  // Entries are read while the list is expanded. It is collapsed again so that the next call opens
  // it and doesn't close it. The marked names are collected in a vector, so none or several marks
  // fail the comparison as well.
  const auto opened = [&] {
    auto* list = card->languageList();
    list->toggleExpansion();
    drainEvents();
    std::vector<std::string> names, current;
    for (auto* entry : list->entries()) {
      names.push_back(entry->item().text.toStdString());
      if (entry->isCurrent()) current.push_back(names.back());
    }
    list->toggleExpansion();
    drainEvents();
    return std::pair{names, current};
  };
  const std::vector<std::string> order{"简体中文", "English", "Français", "Deutsch", "Italiano", "Русский", "Español"};
  EXPECT_EQ(opened(), std::pair(order, std::vector<std::string>{"English"}));
  card->languageList()->handleSelection({"Русский", false, 5});
  ASSERT_TRUE(processEventsUntil([&] { return card->languageList()->valueText() == "Русский"; }));
  EXPECT_EQ(opened(), std::pair(order, std::vector<std::string>{"Русский"}));
  EXPECT_EQ(cubit->supportedLocales(), (std::vector<std::string>{"zh", "en", "fr", "de", "it", "ru", "es"}))
      << "the program's own order of its languages stays";
}

TEST_F(GeneralSettingsTest, SwitchingTheCloudOffAsksAndCancelKeepsEverything) {
  queueReports(2);
  // The second round shows that a cancelled question leaves the switch able to ask again.
  for (int round = 0; round < 2; ++round) {
    flipCloudSwitch();
    ASSERT_NE(dialog(), nullptr) << "round " << round;
    EXPECT_TRUE(card->cloudSwitch()->value()) << "the switch stays on while the dialog is open";
    press("Cancel");
    EXPECT_EQ(dialog(), nullptr);
  }
  EXPECT_TRUE(runTask(settingsServices()->getCloudConnectionEnabled()));
  EXPECT_TRUE(authenticationCubit->state().isAuthenticated);
  EXPECT_EQ(runTask(reports()->countUnsentMidReportJobs(user.id)), 2);
}

TEST_F(GeneralSettingsTest, DisablingTheCloudDeletesTheUsersQueuedReportsAndSignsOut) {
  queueReports(3);
  flipCloudSwitch();
  press("Disable");
  // The setting and the sign-out finish separately, so each has its own wait.
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isCloudConnectionEnabled; }));
  ASSERT_TRUE(processEventsUntil([&] { return !authenticationCubit->state().isAuthenticated; }));
  EXPECT_TRUE(stored("CLOUD_CONNECTION", false));
  EXPECT_EQ(runTask(reports()->countUnsentMidReportJobs(user.id)), 0);
  EXPECT_EQ(dialog(), nullptr);
  // The null check lets the wait go on if the card has no switch at that moment.
  ASSERT_TRUE(processEventsUntil([&] { return card->cloudSwitch() && !card->cloudSwitch()->value(); }));

  // On again: no question, nothing deleted.
  flipCloudSwitch();
  EXPECT_EQ(dialog(), nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().isCloudConnectionEnabled; }));
  EXPECT_TRUE(stored("CLOUD_CONNECTION", true));
}

// Switching the cloud off and a sign-out running beside it, in both orders, while the user API
// answers slowly: the setting is stored, the reports are gone, and no user comes back into the cache.
TEST_F(GeneralSettingsTest, DisablingTheCloudBesideASignOutStoresTheSettingAndKeepsTheUserOut) {
  enum class First { settingChange, signOut };
  for (const First first : {First::settingChange, First::signOut}) {
    SCOPED_TRACE(first == First::settingChange ? "setting change first" : "sign-out first");
    // Skipped in the first round. That round ends with the cloud off and the user signed out, so
    // the second has to restore both, the connection first.
    if (!authenticationCubit->state().isAuthenticated) {
      runTask(settingsServices()->setCloudConnectionEnabled(true));
      signIn();
      ASSERT_TRUE(processEventsUntil([&] { return authenticationCubit->state().isAuthenticated; }));
    }
    queueReports(2);
    // The delay applies to every request for the user, which gives the two tasks time to overlap.
    cloud.fail("GET", "/api/v3/user", fake_cloud::Failure::delayed(std::chrono::milliseconds(400)).always());
    // Shared with the coroutine, so the slot stays valid even if a failed assertion leaves the
    // test while the task still runs.
    auto failure = std::make_shared<std::exception_ptr>();
    if (first == First::settingChange) {
      fireAndForget(disableCloud(cubit, failure));
      fireAndForget(authenticationCubit->revokeAuthenticatedUser());
    } else {
      fireAndForget(authenticationCubit->revokeAuthenticatedUser());
      fireAndForget(disableCloud(cubit, failure));
    }
    // The setting change ends after the slow user answer (when it asked for one).
    ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().isCloudConnectionEnabled || *failure; }, std::chrono::seconds(10)));
    // An exception ends the wait above too, so a failed change is reported here and not as a
    // ten-second timeout.
    EXPECT_FALSE(*failure) << "the setting change failed";
    EXPECT_TRUE(stored("CLOUD_CONNECTION", false));
    ASSERT_TRUE(processEventsUntil([&] { return !authenticationCubit->state().isAuthenticated; }));
    // Work still pending gets its turn before the cache is read, since a late answer could put the
    // user back.
    drainEvents();
    // The next round signs in again and should not meet the delay.
    cloud.clearFailures();
    EXPECT_FALSE(runTask(ioc::serviceLocator()->get<cloud::HalvexCloudUserRepository>()->getUserFromCache()).has_value());
    EXPECT_EQ(runTask(reports()->countUnsentMidReportJobs(user.id)), 0);
  }
}

TEST_F(GeneralSettingsTest, TheDemoModeRowFollowsTheStoredValueAndOpensItsPage) {
  EXPECT_EQ(card->demoModeRow()->trailingText()->text(), "Off");
  // Set through the service, not the card, so the row has to pick up a change made elsewhere.
  runTask(settingsServices()->setDemoModeEnabled(true));
  ASSERT_TRUE(processEventsUntil([&] { return card->demoModeRow()->trailingText()->text() == "On"; }));
  QTest::mouseClick(card->demoModeRow(), Qt::LeftButton);
  EXPECT_EQ(demoOpened, 1);
}

// The language part before the first separator decides, be it a hyphen or an underscore:
// "zh-Hant-TW" gives "zh", and "ru_RU.UTF-8" gives "ru". Portuguese is not among the seven, so
// "pt_BR" falls back to "en".
TEST(GeneralSettingsLocaleTest, DeviceLocalesResolveToTheSevenLanguagesElseEnglish) {
  struct Case {
    const char* device;
    const char* resolved;
  } cases[] = {{"de_CH", "de"}, {"zh-Hant-TW", "zh"}, {"pt_BR", "en"}, {"es", "es"}, {"ru_RU.UTF-8", "ru"}};
  for (const auto& c : cases) EXPECT_EQ(ui::GeneralSettingsCubit::localResolutionCallback(c.device), c.resolved) << c.device;
  EXPECT_EQ(ui::GeneralSettingsCubit::supportedLocales(), (std::vector<std::string>{"zh", "en", "fr", "de", "it", "ru", "es"}));
}

}  // namespace
}  // namespace halvex::test
