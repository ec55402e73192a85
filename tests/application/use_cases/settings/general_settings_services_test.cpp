/*
 * Checks the general settings services from getter, setter and stream down to the JSON settings
 * file. Boolean settings are driven through one table of member pointers, so a single loop can
 * test default, key and stream alike; the language setting has its own tests for choice, stream
 * and name mapping. The service locator is built anew before each test, and coroutines are run to
 * completion with runTask. On-listen values come through the event loop, so the boolean tests wait
 * for them before looking.
 */
#include <gtest/gtest.h>

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"

namespace halvex::settings {
namespace {

using test::runTask;
using S = GeneralSettingsServices;

class GeneralSettingsServicesTest : public test::SettingsFixture {
protected:
  // Also called by hand in the language test, to get fresh services in the middle of a test.
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) {
      addSettingsRepository(s);
      addGeneralSettingsServices(s);
    });
  }
  std::shared_ptr<GeneralSettingsServices> services() { return ioc::serviceLocator()->get<GeneralSettingsServices>(); }
};

struct BoolRow {
  const char* key;
  QCoro::Task<bool> (S::*get)();
  QCoro::Task<void> (S::*set)(bool);
  Stream<bool> (S::*stream)();
  bool defaultValue;
  // True when the getter answers false while EXPERT_DEMO_MODE is off, whatever is stored.
  bool gatedByExpertDemoMode;
};

// Row order matters: the first test leaves each setting inverted, so EXPERT_DEMO_MODE is already
// on when it reaches the gated rows.
const std::vector<BoolRow>& boolRows() {
  static const std::vector<BoolRow> rows = {
      {"CLOUD_CONNECTION", &S::getCloudConnectionEnabled, &S::setCloudConnectionEnabled, &S::cloudConnectionEnabledStream, true, false},
      {"DEMO_MODE", &S::getDemoModeEnabled, &S::setDemoModeEnabled, &S::demoModeEnabledStream, false, false},
      {"EXPERT_DEMO_MODE", &S::getExpertDemoModeEnabled, &S::setExpertDemoModeEnabled, &S::expertDemoModeEnabledStream, false, false},
      {"REMOVE_DEMO_MODE_BANNER", &S::getRemoveDemoModeBanner, &S::setRemoveDemoModeBanner, &S::removeDemoModeBannerStream, false, true},
      {"ENABLE_WORKFLOWS_FOR_DEMO_MODE", &S::getEnableWorkflowsForDemoMode, &S::setEnableWorkflowsForDemoMode,
       &S::enableWorkflowsForDemoModeStream, false, true},
      {"USE_PROFILE_NAME_FOR_DEMO_MODE", &S::getUseProfileNameForDemoMode, &S::setUseProfileNameForDemoMode,
       &S::useProfileNameForDemoModeStream, false, true},
      {"SHOW_ALL_KPIS", &S::getShowAllKPIs, &S::setShowAllKPIs, &S::showAllKPIsStream, false, false},
  };
  return rows;
}

TEST_F(GeneralSettingsServicesTest, EachSettingHasItsDefaultKeyAndStream) {
  auto s = services();
  for (auto& row : boolRows()) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(runTask(((*s).*row.get)()), row.defaultValue);
    std::vector<bool> events;
    auto subscription = ((*s).*row.stream)().listen([&](bool v) { events.push_back(v); });
    // An assertion that ends the test, since events[0] must exist below.
    ASSERT_TRUE(test::processEventsUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], row.defaultValue);  // the on-listen read

    // The inverse of the default is written so that the stored value cannot be confused with a
    // fallback: CLOUD_CONNECTION goes from true to false.
    runTask(((*s).*row.set)(!row.defaultValue));
    EXPECT_EQ(fileContent()[row.key], nlohmann::json(!row.defaultValue));
    EXPECT_EQ(events.back(), !row.defaultValue);  // the write emits what was written
    // The callback holds events by reference, so it is cancelled before events goes out of scope.
    subscription.cancel();
  }
}

TEST_F(GeneralSettingsServicesTest, DemoOptionsReadFalseWhileExpertDemoModeIsOffAndSwitchingEmitsOnlyItsOwn) {
  // Written before the services are first used, so that their first read finds these values.
  givenFile({{"REMOVE_DEMO_MODE_BANNER", true}, {"ENABLE_WORKFLOWS_FOR_DEMO_MODE", true},
             {"USE_PROFILE_NAME_FOR_DEMO_MODE", true}, {"EXPERT_DEMO_MODE", true}});
  auto s = services();
  std::vector<bool> banner;
  auto subscription = s->removeDemoModeBannerStream().listen([&](bool v) { banner.push_back(v); });
  // Gets the on-listen value out of the way, so that a second entry could only come from the
  // switch below.
  test::processEventsUntil([&] { return banner.size() == 1; });
  for (auto& row : boolRows())
    if (row.gatedByExpertDemoMode) {
      EXPECT_TRUE(runTask(((*s).*row.get)())) << row.key;
    }

  runTask(s->setExpertDemoModeEnabled(false));
  for (auto& row : boolRows())
    if (row.gatedByExpertDemoMode) {
      EXPECT_FALSE(runTask(((*s).*row.get)())) << row.key;
    }
  // Gives a late emission the chance to arrive; without this the check for none could pass too
  // early.
  test::drainEvents();
  EXPECT_EQ(banner, std::vector<bool>{true});  // turning expert mode off does not re-emit the banner
  // The stored option is still true, so the gate works on reading and does not overwrite the file.
  EXPECT_EQ(fileContent()["REMOVE_DEMO_MODE_BANNER"], true);
}

TEST_F(GeneralSettingsServicesTest, SecondListenerMakesTheFirstReceiveTheCurrentValueAgain) {
  auto s = services();
  std::vector<bool> first, second;
  // Declared after the vectors and therefore destroyed before them, as the callbacks refer to
  // them.
  SubscriptionBag bag;
  bag.add(s->cloudConnectionEnabledStream().listen([&](bool v) { first.push_back(v); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return first.size() == 1; }));
  bag.add(s->cloudConnectionEnabledStream().listen([&](bool v) { second.push_back(v); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return second.size() == 1; }));
  EXPECT_EQ(first, (std::vector<bool>{true, true}));
}

// A stored "pt" is not supported, so "it-IT" decides and gives it. With nothing stored, "pt-BR"
// ends at en. Region and script parts are ignored, after a hyphen or an underscore.
TEST_F(GeneralSettingsServicesTest, LanguageRuleStoredElseSupportedSystemLanguageElseEnglish) {
  struct Case {
    const char* stored;  // nullptr: nothing stored
    const char* systemLocale;
    AppLanguage expected;
  };
  const std::vector<Case> cases = {
      {nullptr, "de-CH", AppLanguage::de}, {nullptr, "pt-BR", AppLanguage::en}, {"fr", "de-CH", AppLanguage::fr},
      {nullptr, "zh_CN", AppLanguage::zh}, {nullptr, "ru", AppLanguage::ru},     {nullptr, "", AppLanguage::en},
      {"pt", "it-IT", AppLanguage::it},    {"es", "zh-Hans-CN", AppLanguage::es}, {nullptr, "fr-CH", AppLanguage::fr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + " / " + c.systemLocale);
    // Without a stored language an empty object is written, which clears what the previous case
    // left.
    givenFile(c.stored ? nlohmann::json{{"SAVED_SELECTED_LANGUAGE", c.stored}} : nlohmann::json::object());
    SetUp();  // a new process reads the file afresh
    EXPECT_EQ(runTask(services()->getAppLanguage(c.systemLocale)), c.expected);
  }
}

TEST_F(GeneralSettingsServicesTest, LanguageStreamEmitsOnlyWhenALanguageIsStored) {
  auto s = services();
  std::vector<AppLanguage> events;
  auto subscription = s->appLanguageChangedStream().listen([&](AppLanguage v) { events.push_back(v); });
  // Unlike the boolean streams, listening alone must deliver nothing here.
  test::drainEvents();
  EXPECT_TRUE(events.empty());
  runTask(s->setSelectedAppLanguage(AppLanguage::it));
  EXPECT_EQ(events, std::vector<AppLanguage>{AppLanguage::it});
  EXPECT_EQ(fileContent()["SAVED_SELECTED_LANGUAGE"], "it");
}

// Names are matched as the languages write them themselves; the lower-case "deutsch" counts as
// unknown and gives en.
TEST_F(GeneralSettingsServicesTest, LanguageItemsMapByDisplayNameWithEnglishForUnknownNames) {
  auto s = services();
  EXPECT_EQ(s->mapLanguageToAppLanguage("简体中文"), AppLanguage::zh);
  EXPECT_EQ(s->mapLanguageToAppLanguage("Русский"), AppLanguage::ru);
  EXPECT_EQ(s->mapLanguageToAppLanguage("Español"), AppLanguage::es);
  EXPECT_EQ(s->mapLanguageToAppLanguage("deutsch"), AppLanguage::en);
  EXPECT_EQ(s->defaultAppLanguage(), "en");
}

}  // namespace
}  // namespace halvex::settings
