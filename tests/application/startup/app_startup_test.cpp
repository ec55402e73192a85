/*
 * Drives the real AppStartup::main through six service tables that mix recording fakes with real
 * logging, settings and platform services, then judges the run by what was recorded. A Scenario
 * picks what goes wrong, fakeTables builds the tables from it, and runStartup runs them to the
 * end. The shell, the tables and the recording fakes write to one shared Journal, so its entries
 * give one order across them; log-search events and captured log lines are kept apart from it. The
 * shell, the service locator and the error catching are process-wide, so TearDown resets them
 * before the next test. Two small tests at the end need no fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../startup_fakes.h"
#include "application/error_catching/error_catcher.h"
#include "application/startup/app_startup.h"
#include "application/sync_agent/sync_agent_controller.h"
#include "cloud_communication/initializer/cloud_initializer.h"
#include "cloud_communication/jobs/job_runner_service.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "application/lifecycle/windows_rendering_lifecycle_manager.h"
#include "infrastructure/data_provider/app_configuration_repository_impl.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "infrastructure/platform/os_api_impl.h"
#include "shared/platform_information/platform_information_provider.h"
#include "infrastructure/database/database_initialization_service.h"
#include "infrastructure/storage/local_settings.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"
#include "shared/storage/storage_path_provider.h"
#include "shared/env/shared_env.h"
#include "shared/logging/actions/action_logger.h"
#include "shared/logging/logger_context.h"
#include "shared/platform/window_manager.h"
#include "infrastructure/platform/app_information_provider_impl.h"
#include "support/event_loop.h"

namespace halvex::startup {
namespace {

using test::Journal;

// Notes the call before it may throw, so a failing database still leaves "database.initialize" in
// the journal and a test can tell "tried and failed" from "never reached".
class FakeDatabase final : public DatabaseInitializationService {
public:
  FakeDatabase(std::shared_ptr<Journal> journal, bool fails) : journal_(std::move(journal)), fails_(fails) {}
  QCoro::Task<void> initialize() override {
    journal_->add("database.initialize");
    // The co_return below makes this a coroutine, so the exception is kept in the task and comes
    // out where the task is awaited, not at the call.
    if (fails_) throw std::runtime_error("database file is not a database");
    co_return;
  }

private:
  std::shared_ptr<Journal> journal_;
  bool fails_;
};

class FakeCloudInitializer final : public cloud::CloudInitializer {
public:
  explicit FakeCloudInitializer(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  QCoro::Task<void> initialize() override {
    journal_->add("cloud.initialize");
    co_return;
  }

private:
  std::shared_ptr<Journal> journal_;
};

// Every folder is the one temporary folder, or a failure when the log folder cannot be made.
class FakePaths final : public storage::StoragePathProvider {
public:
  FakePaths(std::shared_ptr<Journal> journal, std::filesystem::path root, bool logFolderFails)
      : journal_(std::move(journal)), root_(std::move(root)), logFolderFails_(logFolderFails) {}
  QCoro::Task<std::filesystem::path> getLogFileDirectory() override {
    journal_->add("paths.getLogFileDirectory");
    if (logFolderFails_) throw std::runtime_error("log folder cannot be created");
    // The path is only returned, the folder is not made here. That is why the directory check in
    // the in-order test proves that the code under test created it.
    co_return root_ / "logs";
  }
  QCoro::Task<std::filesystem::path> getDatabaseDirectory() override { co_return root_; }
  QCoro::Task<std::filesystem::path> getExternalProfilesDirectory() override { co_return root_; }
  QCoro::Task<std::filesystem::path> getSettingsDirectory() override { co_return root_; }
  QCoro::Task<std::filesystem::path> getSecretsDirectory() override { co_return root_; }
  QCoro::Task<std::filesystem::path> getReportsDirectory() override { co_return root_; }
  QCoro::Task<std::filesystem::path> getDocumentsDirectory() override { co_return root_; }
  QCoro::Task<std::filesystem::path> getAgentBinariesDirectory() override { co_return root_; }

private:
  std::shared_ptr<Journal> journal_;
  std::filesystem::path root_;
  bool logFolderFails_;
};

class FakeWindowManager final : public WindowManager {
public:
  explicit FakeWindowManager(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  QCoro::Task<void> setTitle(std::string title) override {
    journal_->add("window.setTitle:" + title);
    co_return;
  }
  QCoro::Task<void> setMinimumSize(WindowSize size) override {
    // The casts drop any fraction, so the entry reads "360x200" and can be compared as plain text.
    journal_->add("window.setMinimumSize:" + std::to_string(static_cast<int>(size.width)) + "x" +
                  std::to_string(static_cast<int>(size.height)));
    co_return;
  }
  // Adds nothing for a window frame: a client size of 360 by 200 comes back as 360 by 200,
  // whatever the desktop theme of the machine running the test.
  WindowSize getWindowSize(WindowSize clientSize) override { return clientSize; }
  QCoro::Task<void> minimize() override { co_return; }
  QCoro::Task<void> restore() override { co_return; }
  QCoro::Task<bool> isMinimized() override { co_return false; }
  void addListener(WindowManagerEventListener*) override {}
  void removeListener(WindowManagerEventListener*) override {}

private:
  std::shared_ptr<Journal> journal_;
};

class FakeAppInfoRepository final : public settings::AppInfoRepository {
public:
  explicit FakeAppInfoRepository(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  QCoro::Task<void> initialize() override {
    journal_->add("appInfo.initialize");
    co_return;
  }
  std::string getAppName() const override { return "Halvex Ovrella"; }
  std::string getCurrentAppVersion() const override { return "2.4.1"; }
  QCoro::Task<void> persistAppVersion(std::string) override { co_return; }
  // No stored version is ever reported, and persistAppVersion keeps nothing, so each run looks
  // like one without a saved version.
  QCoro::Task<std::optional<std::string>> getPersistedAppVersion() override { co_return std::nullopt; }

private:
  std::shared_ptr<Journal> journal_;
};

// A background agent that does not answer the start-up's schedule command.
class SilentAgent final : public sync_agent::SyncAgentController {
public:
  QCoro::Task<void> initialize(SchedulingCallback) override { co_return; }
  QCoro::Task<void> schedule(sync_agent::BackgroundPeriodicJobDescriptor) override {
    // The text must stay in step with the silent-agent test, which searches the logged error for
    // exactly this message.
    throw sync_agent::SyncAgentTimeoutException("Timeout while waiting for response #10.");
    // Never reached, but needed: without a co_return the function would be no coroutine, and the
    // exception would leave the call itself instead of travelling in the returned task.
    co_return;
  }
  QCoro::Task<void> terminate() override { co_return; }
};

// With every switch off the start-up is expected to succeed. Tests name just the switch they turn
// on, as in {.databaseFails = true}, and the others keep their false.
struct Scenario {
  bool databaseFails = false;
  bool logFolderFails = false;
  bool duplicateRegistration = false;
  bool agentSilent = false;
};

// Runs the whole start-up with fakes in every table and a recording shell; each table notes
// when it ran.
class AppStartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and neighbouring tests out of each
    // other's folder. Process 4711 running a test named Foo gets "halvex_startup_4711_Foo".
    root_ = std::filesystem::temp_directory_path() /
            ("halvex_startup_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_);
    // Has to be in place before main runs, since the first expected journal entry,
    // "shell.deferFirstFrame", already comes from this shell.
    setAppShell(shell_);
  }
  // Undoes the process-wide state first and deletes the folder last, because a log file may still
  // be in use until the "File" rules are gone.
  void TearDown() override {
    logging::ActionLogger::failAll();  // a failed start-up may leave its action open
    error_catching::uninstallErrorCatching();
    setAppShell(nullptr);
    ioc::setServiceLocator(nullptr);
    // The dispatcher worker may still be writing today's file: stop it, then remove.
    auto context = logging::LoggerContextInstance::get();
    // Starts from the current configuration and takes out the "File" rules alone, so the capture's
    // own rule stays until capture_ is destroyed after TearDown.
    context->configure(context->configuration().withoutRulesFor("File"));
    std::error_code ignored;
    // The error_code overload reports failure as the largest uintmax_t value instead of throwing,
    // so the removal is tried again for up to two seconds. A folder that is already gone gives 0
    // and counts as done. The final result is not checked: a folder that cannot be removed does
    // not fail the test.
    test::processEventsUntil([&] { return std::filesystem::remove_all(root_, ignored) != static_cast<std::uintmax_t>(-1); },
                             std::chrono::seconds(2));
  }

  // Builds the six tables for one scenario. The factories capture copies of the shared pointers
  // and the path, not the fixture, so they stay valid however long a container keeps them.
  ServiceTables fakeTables(const Scenario& scenario) {
    auto journal = journal_;
    auto logSearch = logSearch_;
    auto root = root_;
    // Wraps a fill function so that the table's name is journaled before any of its services is
    // registered. An empty fill is allowed: the deviceCommunication table registers nothing and
    // still leaves "table.deviceCommunication" in the order.
    auto table = [journal](std::string name, std::function<void(ioc::ServiceCollection&)> fill) {
      return [journal, name, fill](ioc::ServiceCollection& services) -> ioc::ServiceCollection& {
        journal->add("table." + name);
        if (fill) fill(services);
        return services;
      };
    };
    ServiceTables tables;
    tables.application = table("application", [scenario](ioc::ServiceCollection& services) {
      services.addSingletonFactory<feature_flags::FeatureFlagRepository>([scenario] {
        using feature_flags::FeatureFlagName;
        // FixedFeatureFlags answers "off" for whatever is not in this set, so a flag that a
        // scenario depends on has to be inserted here.
        std::set flags{FeatureFlagName::debugSettingFileLoggingOptOut};
        // The upload job is scheduled only with the cloud and an upload kind on.
        if (scenario.agentSilent)
          flags.insert({FeatureFlagName::cloudCommunicationEnabled, FeatureFlagName::logSearchJobSchedulingEnabled});
        return std::make_shared<test::FixedFeatureFlags>(flags);
      });
      // The real debug settings over real settings files switch file logging on.
      settings::addDebugSettingsService(services);
      // The upload job's scheduling asks the cloud guard, which reads the cloud connection setting.
      settings::addGeneralSettingsServices(services);
      logging::addLogToFilesUseCase(services);
      logging::addLogToSystemConsoleUseCase(services);
      app_configuration::addAppConfigurationRepository(services);
    });
    tables.cloudCommunication = table("cloudCommunication", [journal, logSearch,
                                                             scenario](ioc::ServiceCollection& services) {
      // Registered for the silent-agent scenario alone. In the others the two flags that lead to
      // scheduling an upload are off, so no controller is provided for them.
      if (scenario.agentSilent)
        services.addSingletonFactory<sync_agent::SyncAgentController>([] { return std::make_shared<SilentAgent>(); });
      // Captures of a coroutine lambda live in the lambda object and not in the coroutine's frame.
      // The journal is used here before any suspension; a co_await placed ahead of it would need
      // the lambda kept alive.
      services.addSingletonFactoryWithDependenciesAsync<cloud::CloudInitializer>(
          [journal](ioc::ServiceProvider&) -> QCoro::Task<std::shared_ptr<cloud::CloudInitializer>> {
            co_return std::make_shared<FakeCloudInitializer>(journal);
          });
      // Hands out the fixture's own recorder instead of a new one, so the events the program
      // submits are the ones the tests read from logSearch_.
      services.addSingletonFactory<cloud::LogSearchEventsService>([logSearch] { return logSearch; });
    });
    tables.deviceCommunication = table("deviceCommunication", nullptr);
    tables.infrastructure = table("infrastructure", [journal, root, scenario](ioc::ServiceCollection& services) {
      services.addSingletonFactory<storage::StoragePathProvider>(
          [journal, root, scenario] { return std::make_shared<FakePaths>(journal, root, scenario.logFolderFails); });
      // The real settings storage works on the folders of FakePaths, all of which lie in the
      // temporary folder, so a run neither reads nor changes the user's settings.
      storage::addLocalSettingsAsync(services);
      settings::addSettingsRepository(services);
      services.addSingletonFactory<settings::AppInfoRepository>(
          [journal] { return std::make_shared<FakeAppInfoRepository>(journal); });
      // Real: with lifecycle listeners off the rendering lifecycle only registers nothing.
      addOsApi(services);
      addWindowsRenderingLifecycleManager(services);
      // The factory itself succeeds even when databaseFails is set. The failure comes from
      // initialize(), so it strikes in the start-up body after the container has been built.
      services.addSingletonFactoryWithDependenciesAsync<DatabaseInitializationService>(
          [journal, scenario](ioc::ServiceProvider&) -> QCoro::Task<std::shared_ptr<DatabaseInitializationService>> {
            co_return std::make_shared<FakeDatabase>(journal, scenario.databaseFails);
          });
    });
    tables.userInterface = table("userInterface", [journal](ioc::ServiceCollection& services) {
      services.addSingletonFactory<WindowManager>([journal] { return std::make_shared<FakeWindowManager>(journal); });
    });
    tables.shared = table("shared", [scenario](ioc::ServiceCollection& services) {
      platform_information::addAppInformationProvider(services);
      addPlatformInformationService(services);
      // The shared table runs last, so this second registration of the same service type meets the
      // one made by the application table.
      if (scenario.duplicateRegistration)  // already registered by the application table
        services.addSingletonFactory<feature_flags::FeatureFlagRepository>(
            [] { return std::make_shared<test::FixedFeatureFlags>(); });
    });
    return tables;
  }

  // Blocks until main has finished, then drains the events it left behind while the AppStartup
  // object still exists. Checks made after this call see the shell and journal at rest; log lines
  // may still arrive from the worker, which is why tests wait for those.
  void runStartup(const Scenario& scenario) {
    AppStartup startup(fakeTables(scenario));
    test::runTask(startup.main());
    test::drainEvents();
  }

  // The "LOGS" event of the completed start-up action, or the failed one's.
  std::vector<std::string> sentLogLines() const {
    // Takes the first "LOGS" event. With none it returns an empty list, so a caller has to check
    // the size before using front() or back().
    auto logs = logSearch_->ofType("LOGS");
    return logs.empty() ? std::vector<std::string>{} : logs.front().lines;
  }

  // Must stay declared before shell_, whose initializer reads it; members are initialized in the
  // order of declaration.
  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  std::shared_ptr<test::RecordingShell> shell_ = std::make_shared<test::RecordingShell>(journal_);
  std::shared_ptr<test::RecordingLogSearch> logSearch_ = std::make_shared<test::RecordingLogSearch>();
  std::filesystem::path root_;
  // Built with the fixture, before SetUp, so it catches lines from the very start of the run. As
  // the last member it is destroyed first, after TearDown has finished.
  test::LogCapture capture_;
};

// The success path: checks the step order in the journal, then the lines sent to the log search,
// then the captured lines and the daily file on disk.
TEST_F(AppStartupTest, RunsEveryStepInOrderAndShowsTheRootScreen) {
  runStartup({});
  // Compared as a whole, so a missing, extra or swapped step fails. "appInfo.initialize" belongs
  // here twice, once before the window is set up and once after it. The title comes from the real
  // information provider, not from the name that FakeAppInfoRepository returns.
  const std::vector<std::string> expected = {
      "shell.deferFirstFrame",
      "table.application",
      "table.cloudCommunication",
      "table.deviceCommunication",
      "table.infrastructure",
      "table.userInterface",
      "table.shared",
      "paths.getLogFileDirectory",
      "database.initialize",
      "appInfo.initialize",
      "window.setTitle:" + platform_information::AppInformationProviderFactory::create()->appDisplayName(),
      "window.setMinimumSize:360x200",
      "appInfo.initialize",
      "cloud.initialize",
      "shell.runRootApp",
      "shell.allowFirstFrame",
  };
  EXPECT_EQ(journal_->entries, expected);
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "logs")) << "the File appender's folder is made";
  ASSERT_TRUE(shell_->rootColors.has_value());
  EXPECT_EQ(shell_->rootColors->primary, 0xFFFF6600u) << "the delivered configuration's colours";
  EXPECT_EQ(shell_->rootColors->secondary, 0xFFF5F5F5u);

  // The start-up action's lines go to the log search: info and above, banner to banner.
  const std::vector<std::string> lines = sentLogLines();
  // Six is the two banners plus the four entries of steps below. As an ASSERT it also protects
  // front() and back() from an empty list.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "---------- Started App Initialization ----------");
  EXPECT_EQ(lines.back(), "---------- Completed App Initialization ----------");
  const std::vector<std::string> steps = {
      startLine(env::appKindDisplayText(env::SharedEnv::appKind()),
                env::cloudTargetDisplayText(env::SharedEnv::cloudTarget()), env::SharedEnv::appVersion()),
      "Initializing database...", "Initializing platform...", "Scheduling jobs..."};
  // Each search begins at the previous hit, which turns a search for presence into a check of
  // order. Once a step is missing, from is at the end and all later steps fail too, so the first
  // message names the real gap.
  auto from = lines.begin();
  for (const auto& step : steps) {
    from = std::find(from, lines.end(), step);
    EXPECT_NE(from, lines.end()) << "missing or out of order: " << step;
  }
  for (const auto& debugLine : {"Initializing database completed.", "Scheduling jobs completed."}) {
    EXPECT_EQ(std::find(lines.begin(), lines.end(), debugLine), lines.end()) << "debug lines are not buffered";
    // Captured lines are written on the dispatcher worker, so the check waits for them; the
    // buffered lines above need no wait.
    EXPECT_TRUE(capture_.waitFor(debugLine)) << "but they are logged";
  }
  EXPECT_TRUE(logSearch_->ofType("APP_CRASHED").empty());

  // The debug settings switched the daily file on before the start line, which it holds.
  ASSERT_TRUE(capture_.waitFor(steps[0]));
  const auto captured = capture_.lines();
  // An absent message yields the number of captured lines, which is larger than any real position.
  // With 40 lines a missing "Log to files: true" gets 40, and the less-than check fails as it
  // should.
  auto position = [&](const std::string& message) {
    return std::find_if(captured.begin(), captured.end(), [&](auto& l) { return l.message == message; }) -
           captured.begin();
  };
  EXPECT_LT(position("Log to files: true"), position(steps[0]));
  EXPECT_LT(position("---------- Started App Initialization ----------"), position("Log to files: true"));
  std::string fileText;
  // Reads the file anew on each try until the last step has reached the disk. The start line is
  // logged earlier, so it can be looked up right after. Each file replaces fileText, so this
  // relies on the folder holding a single log file.
  ASSERT_TRUE(test::processEventsUntil([&] {
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "logs")) {
      std::ifstream in(entry.path());
      fileText.assign(std::istreambuf_iterator<char>(in), {});
    }
    return fileText.find("Scheduling jobs...") != std::string::npos;
  }));
  // Pins the level and the "main" field directly before the message; whatever precedes them on the
  // line is left open.
  EXPECT_NE(fileText.find(" : INFO : main : " + steps[0]), std::string::npos) << fileText;
}

TEST_F(AppStartupTest, DuplicateRegistrationShowsTheErrorScreenAndStartUpGoesOn) {
  runStartup({.duplicateRegistration = true});
  // All six tables have run, yet no locator was published, so nothing after this point can resolve
  // a service.
  EXPECT_FALSE(ioc::hasServiceLocator());
  // The body still runs; its first use of the locator fails and is reported as unrecoverable,
  // whose log-search and screen steps fail in turn: the first error screen stays.
  EXPECT_EQ(journal_->entries, (std::vector<std::string>{
                                   "shell.deferFirstFrame", "table.application", "table.cloudCommunication",
                                   "table.deviceCommunication", "table.infrastructure", "table.userInterface",
                                   "table.shared", "shell.allowFirstFrame", "shell.runUnrecoverableStateApp",
                                   "shell.allowFirstFrame"}));
  ASSERT_TRUE(capture_.waitFor("guarded function body threw an unhandled object"));
  // Dereferencing is fine because the ASSERT above has seen the line, and captured lines are not
  // removed while the fixture lives.
  EXPECT_EQ(capture_.find("guarded function body threw an unhandled object")->level, logging::LogLevel::critical);
  EXPECT_TRUE(capture_.waitFor("ServiceLocator not initialized")) << "the failed report steps are logged";
}

TEST_F(AppStartupTest, MissingLogFolderShowsTheErrorScreenThenTheRootScreenReplacesIt) {
  runStartup({.logFolderFails = true});
  EXPECT_TRUE(ioc::hasServiceLocator());
  const int errorScreen = journal_->indexOf("shell.runUnrecoverableStateApp");
  const int rootScreen = journal_->indexOf("shell.runRootApp");
  // indexOf gives -1 for a missing entry, so without this check a root screen at position 12 would
  // pass as "after" an error screen that was never shown.
  ASSERT_GE(errorScreen, 0);
  EXPECT_GT(rootScreen, errorScreen);
  EXPECT_TRUE(journal_->contains("database.initialize"));
  EXPECT_TRUE(journal_->contains("cloud.initialize"));
}

// The agent's silence costs the start-up's upload schedule only: logged with its reason, and the
// root screen comes up, with no error screen and no crash report.
TEST_F(AppStartupTest, AnAgentThatDoesNotAnswerTheScheduleIsLoggedAndTheStartGoesOn) {
  runStartup({.agentSilent = true});
  EXPECT_TRUE(journal_->contains("shell.runRootApp"));
  EXPECT_FALSE(journal_->contains("shell.runUnrecoverableStateApp"));
  EXPECT_TRUE(logSearch_->ofType("APP_CRASHED").empty());
  // The message is matched by its beginning and by the agent's own text, because waitFor compares
  // whole messages. Both parts and the error level must be found on one and the same line; rfind
  // with position 0 is a starts-with test.
  ASSERT_TRUE(test::processEventsUntil(
      [&] {
        for (const auto& line : capture_.lines())
          if (line.level == logging::LogLevel::error &&
              line.message.rfind("Error scheduling a upload background job: ", 0) == 0 &&
              line.message.find("Timeout while waiting for response #10.") != std::string::npos)
            return true;
        return false;
      },
      std::chrono::seconds(5)));
}

TEST_F(AppStartupTest, FailingDatabaseStopsTheBodyAndIsReportedAsCrash) {
  runStartup({.databaseFails = true});
  EXPECT_TRUE(journal_->contains("database.initialize"));
  // Each of these steps comes after the database in the success order, so finding one would mean
  // the body went on after the failure.
  for (const auto& skipped : {"appInfo.initialize", "window.setMinimumSize:360x200", "cloud.initialize", "shell.runRootApp"})
    EXPECT_FALSE(journal_->contains(skipped)) << skipped;
  // The entry sought sits on the left, so a missing error screen gives -1 and fails the
  // comparison.
  EXPECT_GT(journal_->indexOf("shell.runUnrecoverableStateApp"), journal_->indexOf("database.initialize"));
  EXPECT_EQ(journal_->entries.back(), "shell.allowFirstFrame");

  const auto crashes = logSearch_->ofType("APP_CRASHED");
  const auto logs = logSearch_->ofType("LOGS");
  // Exactly one of each: the crash must be reported once and the buffered lines sent once. Both
  // checks also guard the [0] accesses below.
  ASSERT_EQ(crashes.size(), 1u);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(crashes[0].message, "guarded function body threw an unhandled object");
  // Needed before the comparison, since two empty optionals are equal and the next check would
  // pass with no id at all.
  ASSERT_TRUE(crashes[0].correlationId.has_value());
  EXPECT_EQ(crashes[0].correlationId, logs[0].correlationId) << "the crash joins the buffered start-up lines";
  const auto& lines = logs[0].lines;
  // front() is valid here because RecordingLogSearch records no "LOGS" event for an empty list.
  EXPECT_EQ(lines.front(), "---------- Started App Initialization ----------");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Initializing database..."), lines.end());
  // The buffer ends with the failing step: the database line was logged, the platform line after
  // it never was.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Initializing platform..."), lines.end());
  ASSERT_TRUE(capture_.waitFor("guarded function body threw an unhandled object"));
  const auto line = capture_.find("guarded function body threw an unhandled object");
  EXPECT_EQ(line->level, logging::LogLevel::critical);
  EXPECT_EQ(line->loggerName, "ErrorReporter");
  // The message alone does not name the error type, so the formatted line is searched for it.
  EXPECT_NE(line->formatted.find("UnrecoverableError"), std::string::npos) << line->formatted;
}

// Kind and target each keep their separating space even when they add no text. Release on prod
// therefore has three spaces before 2.4.1, dev on prod two, and preview on uat one; collapsing the
// spaces would break the expected strings.
TEST(StartLineTest, NamesKindTargetAndVersion) {
  struct Case {
    env::AppKind kind;
    env::HalvexCloudTarget target;
    const char* expected;
  } cases[] = {
      {env::AppKind::release, env::HalvexCloudTarget::prod, "Starting Halvex Ovrella   2.4.1"},
      {env::AppKind::preview, env::HalvexCloudTarget::uat, "Starting Halvex Ovrella Preview UAT 2.4.1"},
      {env::AppKind::dev, env::HalvexCloudTarget::prod, "Starting Halvex Ovrella Dev  2.4.1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(startLine(env::appKindDisplayText(c.kind), env::cloudTargetDisplayText(c.target), "2.4.1"), c.expected);
}

// Clears the locator itself because an earlier test in the same process may have set one. The job
// runner's instance() must fail with the same error as the direct call, which shows that it goes
// through the locator.
TEST(ServiceLocatorStateTest, UseBeforeStartUpFailsWithStateError) {
  ioc::setServiceLocator(nullptr);
  for (const auto& use : std::vector<std::function<void()>>{
           [] { ioc::serviceLocator(); },
           [] { cloud::JobRunnerService::instance(); },
       }) {
    try {
      use();
      // Records the failure without leaving the loop, so the second use is still tried when the
      // first one does not throw.
      ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
      EXPECT_STREQ(e.what(), "ServiceLocator not initialized");
    }
  }
}

}  // namespace
}  // namespace halvex::startup
