#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QProcess>
#include <QProcessEnvironment>

#include "hostlink/user_account_info.h"
#include "infrastructure/sync_agent/sync_agent_controller_impl.h"
#include "platform/named_event.h"
#include "platform/task_store.h"
#include "support/event_loop.h"
#include "support/scoped_env.h"

namespace halvex {
namespace {

namespace fs = std::filesystem;

// A program with its own home and runtime folder, as a user would start it.
class ProgramHome {
public:
  explicit ProgramHome(const std::string& name)
      : home_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(home_);
    fs::create_directories(home_ / "runtime");
    fs::permissions(home_ / "runtime", fs::perms::owner_all);
  }
  ~ProgramHome() {
    stopAgent();
    fs::remove_all(home_);
  }
  const fs::path& path() const { return home_; }

  // The program started its background agent, which outlives it as at a user's.
  bool agentRuns() const {
    const AgentSession session(*this);
    return platform::TaskStore::runningInstance(sync_agent::kTaskFolder, session.names.taskName).has_value();
  }
  void stopAgent() const {
    const AgentSession session(*this);
    platform::TaskStore::stop(sync_agent::kTaskFolder, session.names.taskName);
    platform::unlinkNamedEvent(session.names.readyEventName);
  }

  QProcessEnvironment environment(bool withRuntime = true) const {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(home_.string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home_ / "data").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home_ / "cache").string()));
    environment.remove("XDG_RUNTIME_DIR");
    if (withRuntime) environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home_ / "runtime").string()));
    environment.insert("CORVAN_CLOUD_ENABLED", "false");
    return environment;
  }

private:
  // The program's task store and named events, found by its folders.
  struct AgentSession {
    explicit AgentSession(const ProgramHome& home)
        : config("XDG_CONFIG_HOME", (home.home_ / "config").string()),
          runtime("XDG_RUNTIME_DIR", (home.home_ / "runtime").string()),
          names(sync_agent::SyncAgentNames::forAccount(hostlink::UserAccountInfo().userName())) {}
    test::ScopedEnv config;
    test::ScopedEnv runtime;
    sync_agent::SyncAgentNames names;
  };

  fs::path home_;
};

QString programPath() { return QString(HALVEX_BINARY_DIR) + "/hosts/HalvexOvrella"; }

std::string readLogFiles(const fs::path& root) {
  std::string text;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename().string().rfind("corvan_", 0) != 0) continue;
    std::ifstream in(it->path());
    text.append(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

// The delivered program, started as a user would, with its own home: it runs the whole start-up
// without hardware or cloud, starts its background agent, and writes the start-up to its daily
// log file, the agent's lines included.
TEST(DesktopProgramTest, StartsUpAndLogsEveryStep) {
  ProgramHome programHome("halvex_desktop");
  const fs::path& home = programHome.path();
  QProcess program;
  program.setProcessEnvironment(programHome.environment());
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(programPath(), {});
  ASSERT_TRUE(program.waitForStarted(10000));

  std::string log;
  const bool completed = test::processEventsUntil(
      [&] {
        log = readLogFiles(home / "data");
        return log.find("Completed App Initialization") != std::string::npos;
      },
      std::chrono::seconds(30));
  const QByteArray output = program.readAll();
  program.terminate();
  program.waitForFinished(10000);
  EXPECT_TRUE(programHome.agentRuns()) << "the agent was started through its task";

  ASSERT_TRUE(completed) << log << "\n--- program output ---\n" << output.toStdString();
  size_t from = 0;
  // The file is switched on by the debug settings, so it begins with the start line.
  for (const char* line : {" : main : Starting Halvex Ovrella ", "Initializing database...",
                           "Initializing platform...", "Cloud enabled - Starting background agent.",
                           " : SyncAgent : Starting Halvex Ovrella", "Background agent is ready.",
                           "Scheduling jobs...", "Completed App Initialization"}) {
    const auto at = log.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    from = at;
  }
  EXPECT_EQ(log.find(" : CRITICAL : "), std::string::npos) << log;
  EXPECT_EQ(log.find(" : ERROR : "), std::string::npos) << log;
}

// The running program heard a second start's request to show its window.
bool askedToShow(QProcess& program) {
  std::string errors;
  const bool asked = test::processEventsUntil(
      [&] {
        errors += program.readAllStandardError().toStdString();
        return errors.find("a second start asked to show this window") != std::string::npos;
      },
      std::chrono::seconds(10));
  if (!asked) ADD_FAILURE() << errors;
  return asked;
}

// A second start from the same place shows the running window and ends with 0; the first goes on.
TEST(DesktopProgramTest, ASecondStartRaisesTheFirstAndEnds) {
  ProgramHome programHome("halvex_desktop_twice");
  QProcess first;
  first.setProcessEnvironment(programHome.environment());
  first.setStandardOutputFile(QProcess::nullDevice());
  first.start(programPath(), {});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(test::processEventsUntil(
      [&] { return readLogFiles(programHome.path() / "data").find("Completed App Initialization") != std::string::npos; },
      std::chrono::seconds(30)));

  QProcess second;
  second.setProcessEnvironment(programHome.environment());
  second.start(programPath(), {});
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  EXPECT_TRUE(askedToShow(first));
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  first.waitForFinished(10000);
}

bool initializedTimes(const ProgramHome& home, size_t times) {
  const std::string log = readLogFiles(home.path() / "data");
  size_t count = 0;
  for (auto at = log.find("Completed App Initialization"); at != std::string::npos;
       at = log.find("Completed App Initialization", at + 1))
    ++count;
  return count >= times;
}

// Starts the program in that home and waits until its start-up completed.
bool startInitialized(QProcess& program, const ProgramHome& home) {
  program.setProcessEnvironment(home.environment());
  program.setStandardOutputFile(QProcess::nullDevice());
  program.start(programPath(), {});
  return program.waitForStarted(10000) &&
         test::processEventsUntil([&] { return initializedTimes(home, 1); }, std::chrono::seconds(30));
}

// scripts/run asks whether a copy runs before it starts any stand-in: the answer starts nothing
// (no log, no agent, no window) and, when a copy runs, asks that copy to show its window.
TEST(DesktopProgramTest, FindingARunningCopyStartsNothing) {
  ProgramHome programHome("halvex_desktop_find");
  auto findEnvironment = programHome.environment();
  findEnvironment.insert("HALVEX_FIND_RUNNING_COPY", "1");
  const auto find = [&] {
    QProcess probe;
    probe.setProcessEnvironment(findEnvironment);
    probe.start(programPath(), {});
    EXPECT_TRUE(probe.waitForFinished(15000));
    return probe.exitCode();
  };
  EXPECT_EQ(find(), 0) << "no copy runs";
  EXPECT_FALSE(fs::exists(programHome.path() / "data")) << "the answer started the program";
  EXPECT_FALSE(programHome.agentRuns());

  QProcess first;
  ASSERT_TRUE(startInitialized(first, programHome));
  EXPECT_EQ(find(), 3);
  EXPECT_TRUE(askedToShow(first));
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  first.waitForFinished(10000);
}

// The copy holding the lock hangs: a second start says so (in a window, and on its standard
// error) and waits instead of ending; once the hanging copy is gone it starts in its place.
TEST(DesktopProgramTest, AStartThatFindsACopyThatDoesNotAnswerWaitsAndTakesOver) {
  ProgramHome programHome("halvex_desktop_silent");
  QProcess first;
  first.setStandardErrorFile(QProcess::nullDevice());
  ASSERT_TRUE(startInitialized(first, programHome));
  ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);

  QProcess second;
  second.setProcessEnvironment(programHome.environment());
  second.setStandardOutputFile(QProcess::nullDevice());
  second.start(programPath(), {});
  ASSERT_TRUE(second.waitForStarted(10000));
  std::string errors;
  const auto told = [&](const char* line) {
    return test::processEventsUntil(
        [&] {
          errors += second.readAllStandardError().toStdString();
          return errors.find(line) != std::string::npos || second.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30)) &&
        errors.find(line) != std::string::npos;
  };
  EXPECT_TRUE(told("HalvexOvrella is already running but did not answer")) << errors;
  ASSERT_EQ(second.state(), QProcess::Running) << "the start ended instead of waiting: " << errors;

  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  first.waitForFinished(10000);
  EXPECT_TRUE(told("the copy that did not answer has ended; this one starts")) << errors;
  EXPECT_TRUE(test::processEventsUntil([&] { return initializedTimes(programHome, 2); }, std::chrono::seconds(60)))
      << errors;
  EXPECT_EQ(second.state(), QProcess::Running);
  second.terminate();
  second.waitForFinished(10000);
}

// The main window's first frame ends the splash; the program then ends cleanly (exit handlers
// included) when told to stop there, as the start-up benchmark does.
TEST(DesktopProgramTest, ReachesItsFirstFrameAndEndsCleanly) {
  ProgramHome programHome("halvex_desktop_frame");
  QProcess program;
  auto environment = programHome.environment();
  environment.insert("HALVEX_EXIT_AFTER_FIRST_FRAME", "1");
  program.setProcessEnvironment(environment);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.start(programPath(), {});
  ASSERT_TRUE(program.waitForFinished(60000));
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 0) << errors;
  EXPECT_NE(errors.find("first frame after"), std::string::npos) << errors;
}

// A failure after the database is open puts up the error screen; when that window goes (the
// event loop ends with the database still open) the program ends and lets the next start in.
TEST(DesktopProgramTest, ItsErrorScreenEndsAndTheNextStartIsNotBlocked) {
  ProgramHome programHome("halvex_desktop_error");
  const fs::path brokenConfiguration = programHome.path() / "cloud.json";
  std::ofstream(brokenConfiguration) << "not a configuration";
  auto environment = programHome.environment();
  environment.insert("HALVEX_EXIT_AFTER_FIRST_FRAME", "1");
  QProcess failing;
  auto failingEnvironment = environment;
  failingEnvironment.insert("HALVEX_CLOUD_CONFIG", QString::fromStdString(brokenConfiguration.string()));
  failing.setProcessEnvironment(failingEnvironment);
  failing.setStandardOutputFile(QProcess::nullDevice());
  failing.start(programPath(), {});
  const bool ended = failing.waitForFinished(60000);
  const std::string log = readLogFiles(programHome.path() / "data");
  if (!ended) {
    failing.kill();
    failing.waitForFinished(10000);
  }
  ASSERT_TRUE(ended) << "the program went on without its window\n" << log;
  EXPECT_EQ(failing.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(failing.exitCode(), 0) << failing.readAllStandardError().toStdString();
  const auto opened = log.find("Initializing database completed.");
  ASSERT_NE(opened, std::string::npos) << log;
  EXPECT_NE(log.find("guarded function body threw", opened), std::string::npos) << "no error screen\n" << log;

  QProcess next;
  next.setProcessEnvironment(environment);
  next.setStandardOutputFile(QProcess::nullDevice());
  next.start(programPath(), {});
  ASSERT_TRUE(next.waitForFinished(60000));
  const std::string errors = next.readAllStandardError().toStdString();
  EXPECT_EQ(errors.find("already running"), std::string::npos) << errors;
  EXPECT_NE(errors.find("first frame after"), std::string::npos) << errors;
}

// A session without a runtime folder: the lock goes into the user's private folder in the
// temporary folder, as Qt falls back, and the program starts; such a folder that others may enter
// is refused, and that is an error, not a silent start or end.
TEST(DesktopProgramTest, WithoutARuntimeFolderThePrivateTemporaryFolderHoldsTheLock) {
  ProgramHome programHome("halvex_desktop_noruntime");
  const fs::path temporary = programHome.path() / "tmp";
  const fs::path fallback = temporary / ("runtime-" + std::string(getpwuid(geteuid())->pw_name));
  fs::create_directories(temporary);
  auto environment = programHome.environment(false);
  environment.insert("TMPDIR", QString::fromStdString(temporary.string()));
  environment.insert("HALVEX_EXIT_AFTER_FIRST_FRAME", "1");
  {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors;
    EXPECT_NE(errors.find("first frame after"), std::string::npos) << errors;
    EXPECT_EQ(fs::status(fallback).permissions(), fs::perms::owner_all);
    bool locked = false;
    for (const auto& entry : fs::directory_iterator(fallback / "halvex")) locked |= entry.path().extension() == ".lock";
    EXPECT_TRUE(locked) << "no lock in " << fallback;
  }
  fs::permissions(fallback, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(programPath(), {});
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitCode(), 1);
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_NE(errors.find("Cannot take the single-instance lock"), std::string::npos) << errors;
  EXPECT_NE(errors.find("is not private"), std::string::npos) << errors;
}

}  // namespace
}  // namespace halvex
