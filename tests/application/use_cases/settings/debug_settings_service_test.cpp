/*
 * Tests DebugSettingsService against a real settings file, with recorders in place of the log
 * appenders. Each test writes the file with givenFile and then calls start, which builds the
 * service and fresh recorders for one build kind. The tests then follow a setting through its
 * getter, its stream, the file and the log. The central rule is that debug mode gates the
 * dependent options: they read false without it, while their stored values remain.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "support/settings_fixture.h"

namespace halvex::settings {
namespace {

using test::runTask;
using S = DebugSettingsService;

// Records the switching of one appender.
class SwitchRecorder : public logging::LogToFilesUseCase, public logging::LogToSystemConsoleUseCase {
public:
  // Calls in order. Tests compare the whole list, so an appender switched twice fails as well. The
  // one enable and disable serve both interfaces, and each appender gets its own recorder.
  std::vector<std::string> calls;
  QCoro::Task<void> enable() override {
    calls.push_back("enable");
    co_return;
  }
  QCoro::Task<void> disable() override {
    calls.push_back("disable");
    co_return;
  }
  QCoro::Task<std::string> getFilePath() override { co_return ""; }
  QCoro::Task<std::string> readLogFile() override { co_return ""; }
};

class DebugSettingsServiceTest : public test::SettingsFixture {
protected:
  // Call after givenFile. A second call in the same test replaces everything, so calls and log
  // lines begin empty again.
  void start(env::AppKind kind) {
    buildLocator([](ioc::ServiceCollection& s) { addSettingsRepository(s); });
    ioc::ServiceCollection flagServices;
    flags = feature_flags::addFeatureFlagRepository(flagServices, kind);
    files = std::make_shared<SwitchRecorder>();
    console = std::make_shared<SwitchRecorder>();
    log = std::make_shared<test::RecordingLogger>("DebugSettingsService");
    service = DebugSettingsServiceFactory::create(ioc::serviceLocator()->get<SettingsRepository>(), files, console,
                                                  flags, log);
  }

  std::shared_ptr<feature_flags::FeatureFlagRepository> flags;
  std::shared_ptr<SwitchRecorder> files, console;
  std::shared_ptr<test::RecordingLogger> log;
  std::shared_ptr<DebugSettingsService> service;
};

// Describes one option by member pointers, so the same loop can run the getter, setter and stream
// of each.
struct GatedRow {
  const char* key;
  QCoro::Task<bool> (S::*get)();
  QCoro::Task<void> (S::*set)(bool);
  Stream<bool> (S::*stream)();  // null: no stream
  const char* logLine;          // null: the write is not logged
};

const std::vector<GatedRow>& gatedRows() {
  static const std::vector<GatedRow> rows = {
      {"LOG_TO_SYSTEM", &S::getLogToSystem, &S::setLogToSystem, nullptr, "Changed log to system to "},
      {"LOAD_EXTERNAL_PROFILES", &S::getLoadExternalProfiles, &S::setLoadExternalProfiles,
       &S::loadExternalProfilesStream, "Changed load external profiles to "},
      {"SHOW_RAW_DATA", &S::getShowRawData, &S::setShowRawData, &S::showRawDataStream, "Changed show raw data to "},
      {"STATS_FOR_NERDS", &S::getStatsForNerds, &S::setStatsForNerds, &S::statsForNerdsStream, nullptr},
      {"ENABLE_9600_BAUD", &S::getEnable9600Baud, &S::setEnable9600Baud, nullptr, "Changed enable 9600 baud rate to "},
      {"ALWAYS_READ_AFTER_WRITE", &S::getAlwaysReadAfterWrite, &S::setAlwaysReadAfterWrite, nullptr,
       "Changed always read after write to "},
  };
  return rows;
}

// All options are stored as true. In a release build without debug mode they still read false, and
// once it is on they read true without being written again: the gate hides the stored value and
// does not change it.
TEST_F(DebugSettingsServiceTest, GatedOptionsReadFalseWithoutDebugModeAndStoreEmitAndLogTheirWrites) {
  nlohmann::json stored;
  for (auto& row : gatedRows()) stored[row.key] = true;
  givenFile(stored);
  start(env::AppKind::release);
  for (auto& row : gatedRows()) EXPECT_FALSE(runTask(((*service).*row.get)())) << row.key;
  EXPECT_FALSE(runTask(service->getDebugMode()));

  runTask(service->setDebugMode(true));
  for (auto& row : gatedRows()) {
    SCOPED_TRACE(row.key);
    EXPECT_TRUE(runTask(((*service).*row.get)()));
    std::vector<bool> events;
    Subscription subscription;
    if (row.stream) {
      subscription = ((*service).*row.stream)().listen([&](bool v) { events.push_back(v); });
      // The first event is the current value and arrives later through the event loop. Without
      // this wait the write below could come before it, and the expected order of true, then false
      // would not hold.
      ASSERT_TRUE(test::processEventsUntil([&] { return events.size() == 1; }));  // the on-listen read
    }
    // Drops earlier lines, so the count below covers the setter alone.
    log->clear();
    runTask(((*service).*row.set)(false));
    // The value must be in the file once the setter's task has finished; there is no further wait.
    EXPECT_EQ(fileContent()[row.key], false);
    EXPECT_FALSE(runTask(((*service).*row.get)()));
    if (row.stream) {
      EXPECT_EQ(events, (std::vector<bool>{true, false}));
    }
    if (row.logLine) {
      ASSERT_EQ(log->lines().size(), 1u);
      EXPECT_EQ(log->lines().back().text, std::string(row.logLine) + "false");
      EXPECT_EQ(log->lines().back().level, logging::LogLevel::debug);
    } else {
      EXPECT_TRUE(log->lines().empty());
    }
    // The listener refers to events, which ends with this pass of the loop, so it is cancelled
    // first.
    subscription.cancel();
  }
}

TEST_F(DebugSettingsServiceTest, SwitchingDebugModeOnReEvaluatesLoggingAndEmitsTheDependentOptions) {
  givenFile({{"LOG_TO_FILES", true}, {"LOG_TO_SYSTEM", true}, {"SHOW_RAW_DATA", true}});
  start(env::AppKind::release);
  EXPECT_FALSE(runTask(service->getLogToFiles()));
  std::vector<bool> rawData, debugMode;
  SubscriptionBag bag;
  bag.add(service->showRawDataStream().listen([&](bool v) { rawData.push_back(v); }));
  bag.add(service->debugModeActiveStream().listen([&](bool v) { debugMode.push_back(v); }));
  // Both streams must have given their first value before debug mode changes, or the lists below
  // could miss the starting false.
  ASSERT_TRUE(test::processEventsUntil([&] { return rawData.size() == 1 && debugMode.size() == 1; }));
  EXPECT_EQ(rawData, std::vector<bool>{false});

  runTask(service->setDebugMode(true));
  EXPECT_EQ(debugMode, (std::vector<bool>{false, true}));
  // SHOW_RAW_DATA was not written: its stored true became visible with debug mode, and its
  // listeners have to be told.
  EXPECT_EQ(rawData, (std::vector<bool>{false, true}));
  EXPECT_EQ(console->calls, std::vector<std::string>{"enable"});
  EXPECT_EQ(files->calls, std::vector<std::string>{"enable"});
  EXPECT_TRUE(runTask(service->getLogToFiles()));
  EXPECT_EQ(log->texts().back(), "Changed debug mode to true");

  // Switching off runs the other way: each appender is disabled once, and the raw data stream ends
  // on false although true is still stored.
  runTask(service->setDebugMode(false));
  EXPECT_EQ(console->calls, (std::vector<std::string>{"enable", "disable"}));
  EXPECT_EQ(files->calls, (std::vector<std::string>{"enable", "disable"}));
  EXPECT_EQ(rawData.back(), false);
}

// In a release build a stored true counts only together with debug mode, and a missing value means
// false. For dev and preview a missing value means true, and the stored value counts even with
// debug mode off, as the last row shows. A stored false wins in a dev build too.
TEST_F(DebugSettingsServiceTest, LogToFilesDefaultsFollowTheBuildKind) {
  struct Case {
    env::AppKind kind;
    nlohmann::json stored;
    bool expected;
  };
  const std::vector<Case> cases = {
      {env::AppKind::release, nlohmann::json::object(), false},
      {env::AppKind::release, {{"LOG_TO_FILES", true}}, false},
      {env::AppKind::release, {{"LOG_TO_FILES", true}, {"DEBUG_MODE", true}}, true},
      {env::AppKind::release, {{"DEBUG_MODE", true}}, false},
      {env::AppKind::dev, nlohmann::json::object(), true},
      {env::AppKind::preview, nlohmann::json::object(), true},
      {env::AppKind::dev, {{"LOG_TO_FILES", false}, {"DEBUG_MODE", true}}, false},
      {env::AppKind::preview, {{"LOG_TO_FILES", true}, {"DEBUG_MODE", false}}, true},
  };
  for (auto& c : cases) {
    // Names the row by its stored settings and build kind, since the failing line is the same for
    // all rows.
    SCOPED_TRACE(c.stored.dump() + " kind " + std::to_string(static_cast<int>(c.kind)));
    givenFile(c.stored);
    start(c.kind);
    EXPECT_EQ(runTask(service->getLogToFiles()), c.expected);
  }
}

TEST_F(DebugSettingsServiceTest, TurningFileLoggingOffAlsoTurnsShowLogOnErrorsOff) {
  givenFile({{"DEBUG_MODE", true}, {"LOG_TO_FILES", true}, {"SHOW_LOG_ON_ERRORS", true}});
  start(env::AppKind::release);
  EXPECT_TRUE(runTask(service->getShowLogOnErrors()));
  runTask(service->setLogToFiles(false));
  EXPECT_EQ(files->calls, std::vector<std::string>{"disable"});
  EXPECT_EQ(fileContent()["SHOW_LOG_ON_ERRORS"], false);
  // The second change, to the show log option, is stored but has no log line of its own.
  EXPECT_EQ(log->texts(), std::vector<std::string>{"Changed log to files to false"});
  runTask(service->setLogToFiles(true));
  EXPECT_TRUE(runTask(service->getLogToFiles()));
  // Turning file logging on again does not bring this option back; it was stored as false and has
  // to be set anew.
  EXPECT_FALSE(runTask(service->getShowLogOnErrors()));
  runTask(service->setShowLogOnErrors(true));
  EXPECT_EQ(log->texts().back(), "Changed show log on errors to true");
  EXPECT_TRUE(runTask(service->getShowLogOnErrors()));
}

// LOG_TO_FILES is not stored, yet its line says true and the files are enabled, because a dev
// build has it on by default. The complete list also fixes the order of the eight lines.
TEST_F(DebugSettingsServiceTest, InitializeLogsTheStartingStateThenTurnsOnWhatItAsks) {
  givenFile({{"DEBUG_MODE", true}, {"LOG_TO_SYSTEM", true}, {"STATS_FOR_NERDS", true}});
  start(env::AppKind::dev);
  runTask(service->initialize());
  EXPECT_EQ(log->texts(), (std::vector<std::string>{"Debug mode: true", "Load external profiles: false",
                                                    "Always read after write: false", "Log to system: true",
                                                    "Log to files: true", "Show log on errors: false",
                                                    "Stats for nerds: true", "Show raw data: false"}));
  EXPECT_EQ(files->calls, std::vector<std::string>{"enable"});
  EXPECT_EQ(console->calls, std::vector<std::string>{"enable"});

  // Starts again with nothing stored, in a release build where both kinds of logging are off.
  givenFile(nlohmann::json::object());
  start(env::AppKind::release);
  runTask(service->initialize());
  EXPECT_TRUE(files->calls.empty());  // nothing is disabled here
  EXPECT_TRUE(console->calls.empty());
}

TEST_F(DebugSettingsServiceTest, StatsForNerdsIsEmittedEvenWhenStoringFails) {
  givenFile({{"DEBUG_MODE", true}});
  start(env::AppKind::release);
  std::vector<bool> events;
  auto subscription = service->statsForNerdsStream().listen([&](bool v) { events.push_back(v); });
  ASSERT_TRUE(test::processEventsUntil([&] { return events.size() == 1; }));
  // A directory with the name of the settings file makes each write fail. It is put there after
  // the first event, which still needs the real file.
  std::filesystem::remove(settingsFile());
  std::filesystem::create_directories(settingsFile());  // cannot be written
  EXPECT_ANY_THROW(runTask(service->setStatsForNerds(true)));
  // The event must come although the setter threw. The raw data option below does the opposite: it
  // stores first and emits only on success.
  EXPECT_EQ(events, (std::vector<bool>{false, true}));
  std::vector<bool> raw;
  auto rawSubscription = service->showRawDataStream().listen([&](bool v) { raw.push_back(v); });
  // The result is not asserted, because the settings path is now a directory and the first read is
  // not what is tested. Clearing the list afterwards leaves only what the failed write might emit.
  test::processEventsUntil([&] { return raw.size() == 1; });
  raw.clear();
  EXPECT_ANY_THROW(runTask(service->setShowRawData(true)));
  EXPECT_TRUE(raw.empty());  // a failed store has not emitted
}

}  // namespace
}  // namespace halvex::settings
