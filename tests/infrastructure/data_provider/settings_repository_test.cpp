/*
 * Checks that settings written through the repositories land in the settings file under the right
 * key and JSON type, and that stored values read back or fail as intended. The fixtures build a
 * locator, the tests fetch a repository or service from it and run its tasks to the end, and
 * fileContent() shows the raw file. Scan settings are also watched through streams, which emit on
 * listening and on a change. One test runs with no locator at all, to see the error that gives.
 */
#include <functional>

#include <gtest/gtest.h>

#include "application/repositories/setting_keys.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "infrastructure/storage/storage_exception.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"

namespace halvex::settings {
namespace {

using test::runTask;
using BoolGet = QCoro::Task<std::optional<bool>> (SettingsRepository::*)();
using BoolSet = QCoro::Task<void> (SettingsRepository::*)(bool);

class SettingsRepositoryTest : public test::SettingsFixture {
protected:
  void SetUp() override { buildLocator([](ioc::ServiceCollection& s) { addSettingsRepository(s); }); }
  std::shared_ptr<SettingsRepository> repository() { return ioc::serviceLocator()->get<SettingsRepository>(); }
};

TEST_F(SettingsRepositoryTest, EveryBooleanSettingIsStoredAsJsonBooleanUnderItsKey) {
  // Ties a key to its getter and setter, so a further boolean setting is covered by adding one row
  // to the table below.
  struct Row {
    const char* key;
    BoolGet get;
    BoolSet set;
  };
  using R = SettingsRepository;
  const std::vector<Row> rows = {
      {"CLOUD_CONNECTION", &R::getCloudConnectionEnabled, &R::setCloudConnectionEnabled},
      {"DEBUG_MODE", &R::getDebugMode, &R::setDebugMode},
      {"STATS_FOR_NERDS", &R::getStatsForNerds, &R::setStatsForNerds},
      {"SHOW_RAW_DATA", &R::getShowRawData, &R::setShowRawData},
      {"LOAD_EXTERNAL_PROFILES", &R::getLoadExternalProfiles, &R::setLoadExternalProfiles},
      {"ENABLE_9600_BAUD", &R::getEnable9600Baud, &R::setEnable9600Baud},
      {"ALWAYS_READ_AFTER_WRITE", &R::getAlwaysReadAfterWrite, &R::setAlwaysReadAfterWrite},
      {"LOG_TO_FILES", &R::getLogToFiles, &R::setLogToFiles},
      {"LOG_TO_SYSTEM", &R::getLogToSystem, &R::setLogToSystem},
      {"SHOW_LOG_ON_ERRORS", &R::getShowLogToErrors, &R::setShowLogToErrors},
      {"DEMO_MODE", &R::getDemoModeEnabled, &R::setDemoModeEnabled},
      {"EXPERT_DEMO_MODE", &R::getExpertDemoModeEnabled, &R::setExpertDemoModeEnabled},
      {"REMOVE_DEMO_MODE_BANNER", &R::getRemoveDemoModeBanner, &R::setRemoveDemoModeBanner},
      {"ENABLE_WORKFLOWS_FOR_DEMO_MODE", &R::getEnableWorkflowsForDemoMode, &R::setEnableWorkflowsForDemoMode},
      {"USE_PROFILE_NAME_FOR_DEMO_MODE", &R::getUseProfileNameForDemoMode, &R::setUseProfileNameForDemoMode},
      {"SHOW_ALL_KPIS", &R::getShowAllKPIs, &R::setShowAllKPIs},
  };
  auto repo = repository();
  for (auto& row : rows) {
    SCOPED_TRACE(row.key);
    // The earlier rows hold true by now, so a getter that read one of their keys would fail here.
    EXPECT_EQ(runTask(((*repo).*row.get)()), std::nullopt);  // no defaults in the repository
    // False is written first because it has to be stored as a value of its own, distinct from a
    // setting never made.
    runTask(((*repo).*row.set)(false));
    EXPECT_EQ(fileContent()[row.key], nlohmann::json(false));
    runTask(((*repo).*row.set)(true));
    EXPECT_EQ(fileContent()[row.key], nlohmann::json(true));
    EXPECT_EQ(runTask(((*repo).*row.get)()), true);
  }
  EXPECT_EQ(fileContent().size(), rows.size());  // one key each, no two rows share one
}

TEST_F(SettingsRepositoryTest, ScanSettingsAreIntegersAndEveryNewListenerRefreshesAll) {
  auto repo = repository();
  std::vector<std::optional<std::int64_t>> first, second, third;
  SubscriptionBag bag;
  bag.add(repo->getQvBusScannerWaitTimeStream().listen([&](auto v) { first.push_back(v); }));
  bag.add(repo->getQvBusScannerWaitTimeStream().listen([&](auto v) { second.push_back(v); }));
  // The first listener gets two emissions: one for its own start and one caused by the second
  // listener joining. Both lists are then cleared so that the checks below count only what
  // follows.
  test::processEventsUntil([&] { return first.size() == 2; });
  first.clear();
  second.clear();

  runTask(repo->setQvBusScannerWaitTime(30));
  EXPECT_EQ(fileContent()["INTERFACE_QV_BUS_SCAN_WAIT_TIME"], nlohmann::json(30));
  // There is no wait before this check, so the new value has to reach the listeners by the time
  // the set task has finished.
  EXPECT_EQ(first, (std::vector<std::optional<std::int64_t>>{30}));
  EXPECT_EQ(second, first);

  // A late listener makes the stream emit the stored value again for everyone. The first two lists
  // therefore grow to {30, 30} although nothing was set, while the new one starts with a single
  // 30. Listeners must cope with repeated equal values.
  bag.add(repo->getQvBusScannerWaitTimeStream().listen([&](auto v) { third.push_back(v); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return third.size() == 1; }));
  EXPECT_EQ(first, (std::vector<std::optional<std::int64_t>>{30, 30}));
  EXPECT_EQ(second, first);
  EXPECT_EQ(third, (std::vector<std::optional<std::int64_t>>{30}));

  std::vector<std::optional<std::int64_t>> modes;
  bag.add(repo->getQvBusScannerModeStream().listen([&](auto v) { modes.push_back(v); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return modes.size() == 1; }));
  EXPECT_EQ(modes[0], std::nullopt);  // nothing stored is emitted as nothing
  runTask(repo->setQvBusScannerMode(2));
  EXPECT_EQ(fileContent()["INTERFACE_QV_BUS_SCAN_MODE"], nlohmann::json(2));
  // Only the last value is compared, so the number of emissions is left open here.
  EXPECT_EQ(modes.back(), 2);
}

TEST_F(SettingsRepositoryTest, LanguageIsStoredAsItsCodeAndOnlyAnExactCodeReadsBack) {
  auto repo = repository();
  runTask(repo->setSelectedLanguage(AppLanguage::de));
  EXPECT_EQ(fileContent()["SAVED_SELECTED_LANGUAGE"], "de");
  EXPECT_EQ(runTask(repo->getSelectedLanguage()), AppLanguage::de);
  // There is no fallback to a near match: "DE" differs from "de" only in case and "de-CH" only by
  // its region, and both read as nothing.
  for (const char* stored : {"pt", "DE", "de-CH", ""}) {
    SCOPED_TRACE(stored);
    givenFile({{"SAVED_SELECTED_LANGUAGE", stored}});
    // The old locator has already served reads in this test, so a new one is built to take in the
    // replaced file. repo still points to the repository from the first locator.
    buildLocator([](ioc::ServiceCollection& s) { addSettingsRepository(s); });  // a new process
    EXPECT_EQ(runTask(repository()->getSelectedLanguage()), std::nullopt);
  }
  // Adding or removing a supported language means changing this number.
  EXPECT_EQ(repo->getSupportedLanguages().size(), 7u);
}

TEST_F(SettingsRepositoryTest, UnreadableLanguageGivesNothingWhileOtherReadsFail) {
  // The file is replaced after SetUp() built the locator but before anything was read through it,
  // so no rebuild is needed here.
  givenFile({{"SAVED_SELECTED_LANGUAGE", 3}, {"DEBUG_MODE", "yes"}});
  auto repo = repository();
  EXPECT_EQ(runTask(repo->getSelectedLanguage()), std::nullopt);
  // The text "yes" is not converted to a boolean. A wrong type is reported to the caller, whereas
  // the language getter above turns it into nothing.
  EXPECT_THROW(runTask(repo->getDebugMode()), storage::SettingTypeException);
}

// Uses no fixture, so that no locator is built. The locator is shared by the whole process, so one
// left behind by another test would make this fail.
TEST(SettingsRepositoryWithoutLocatorTest, FailsWithTheLocatorStateError) {
  // Creating the repository stands outside the try block: it must work without a locator, and the
  // error may come only from the read.
  auto repo = SettingsRepositoryFactory::create();
  try {
    test::runTask(repo->getDebugMode());
    ADD_FAILURE() << "expected a state error";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "ServiceLocator not initialized");
  }
}

}  // namespace
}  // namespace halvex::settings

namespace halvex::settings {
namespace {

class LocalSettingsLocatorTest : public test::SettingsFixture {};

// Every repository call fetches LocalSettings again: it must stay the one cached instance.
TEST_F(LocalSettingsLocatorTest, AsynchronousSingletonStaysOneInstanceOverManyFetches) {
  // No registrations are passed, so LocalSettings has to be available from the fixture's own
  // setup.
  buildLocator();
  auto first = test::runTask(ioc::serviceLocator()->getAsync<storage::LocalSettings>());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(test::runTask(ioc::serviceLocator()->getAsync<storage::LocalSettings>()), first) << i;
}

}  // namespace
}  // namespace halvex::settings

#include "infrastructure/data_provider/ble_gateway_settings_repository.h"

namespace halvex::settings {
namespace {

// Registers the gateway service together with its repository, though the tests fetch only the
// service. What they see in the file has passed through both layers.
class SmallRepositoriesTest : public test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) {
      addBleGatewaySettingsRepository(s);
      addBleGatewaySettingsService(s);
      addConnectNfcRepository(s);
    });
  }
};

TEST_F(SmallRepositoriesTest, BleGatewayAutoConnectKeepsTheEmptyTextAsNone) {
  auto service = ioc::serviceLocator()->get<BleGatewaySettingsService>();
  EXPECT_EQ(test::runTask(service->getAutoConnectBleGatewayId()), std::nullopt);
  test::runTask(service->setBleGatewayAutoConnect("GW-0042"));
  EXPECT_EQ(fileContent()["AUTO_CONNECT_BLE_GATEWAY_ID"], "GW-0042");
  // Clearing the choice stores an empty text and does not bring back the unset state. Callers
  // therefore meet two forms of no gateway: nothing before the first set, and an empty text after
  // clearing.
  test::runTask(service->setBleGatewayAutoConnect(""));
  EXPECT_EQ(test::runTask(service->getAutoConnectBleGatewayId()), std::string());  // empty, not nothing
}

TEST_F(SmallRepositoriesTest, NfcDialogChoiceIsABoolean) {
  test::runTask(ioc::serviceLocator()->get<ConnectNfcRepository>()->setIgnoreIosNfcIncompatibilityDialog(true));
  // The key does not follow the setter's name. It is pinned here because under another key,
  // choices already saved would no longer be found.
  EXPECT_EQ(fileContent()["IGNORE_PANASONIC_INCOMPATIBILITY_DIALOG"], true);
}

}  // namespace
}  // namespace halvex::settings
