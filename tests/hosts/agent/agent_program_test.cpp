/*
 * Runs the built agent program as a real process, started by its scheduled task or directly, and
 * plays the desktop program that talks to it. Commands and answers pass through the key tree, and
 * a named event tells when the agent is ready. The agents started here inherit the environment, so
 * the session object must exist before the first start and must outlive the last check. The tests
 * cover the normal course from start to requested end, the restart after a crash, and the exit
 * code when the lock cannot be taken.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include <QProcess>
#include <QProcessEnvironment>

#include "application/sync_agent/sync_agent_protocol.h"
#include "hostlink/ready_event.h"
#include "hostlink/windows_task_scheduler.h"
#include "platform/key_tree.h"
#include "platform/named_event.h"
#include "platform/task_store.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::sync_agent {
namespace {

namespace fs = std::filesystem;
using platform::KeyTree;
using platform::kHkeyCurrentUser;
using platform::TaskStore;
using namespace std::chrono_literals;

const std::string kProgram = std::string(HALVEX_BINARY_DIR) + "/hosts/SyncAgent";
constexpr const char* kFolder = "Halvex AG";
constexpr const char* kTask = "Ovrella (test,user)";
// Bounds, not timings: a sanitized agent on a machine busy with the whole suite may take long to
// start, and each wait ends as soon as its condition holds.
constexpr uint32_t kStartBoundMs = 120000;
constexpr auto kAnswerBound = 60s;

// The user's session: its own key tree, task store and runtime folder (which scopes the lock and
// the named events), shared with the programs started from here.
class AgentSession {
public:
  AgentSession() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) oldRuntime_ = old;
    fs::create_directories(runtime());
    // Only the owner gets access, as is usual for a runtime folder; replace also drops whatever
    // rights the umask had left to others.
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
  }
  // The task is stopped and the event unlinked while XDG_RUNTIME_DIR still names this session's
  // folder, because the event is looked up there. Only then is the old value restored, or the
  // variable removed if there was none. The temporary home goes last, as a member.
  ~AgentSession() {
    TaskStore::stop(kFolder, kTask);
    platform::unlinkNamedEvent(readyEventName());
    if (oldRuntime_) setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  fs::path runtime() const { return home_.root() / "run"; }
  const test::TempHome& home() const { return home_; }

private:
  test::TempHome home_;
  std::optional<std::string> oldRuntime_;
};

// Worked out once and then shared; both sides must derive the same paths from the app name, or
// commands and answers would miss each other.
const ControlKeyPaths& paths() {
  static const ControlKeyPaths keys = ControlKeyPaths::forApp(appNameWithBuildInfo());
  return keys;
}

// The desktop program's side of one command: the answer's code, none when none came in time.
std::optional<uint32_t> command(ControlCommandCode code, const std::string& argument) {
  // The previous answer is deleted first, or the wait below would take it for the answer to this
  // command.
  KeyTree::deleteValue(kHkeyCurrentUser, paths().response, kResponseCodeValue);
  KeyTree::setValue(kHkeyCurrentUser, paths().command, kRequestCodeValue, static_cast<uint32_t>(code));
  KeyTree::setValue(kHkeyCurrentUser, paths().command, kRequestArgumentValue, argument);
  const auto current = KeyTree::getValue(kHkeyCurrentUser, paths().request, kSequenceNumberValue);
  // The sequence number moves last, so whoever reacts to it finds the code and the argument
  // already written. It counts on from the stored value, 4 becoming 5, and starts at 1 when there
  // is none.
  KeyTree::setValue(kHkeyCurrentUser, paths().request, kSequenceNumberValue,
                    static_cast<uint32_t>(current ? std::get<uint32_t>(*current) + 1 : 1));
  std::optional<platform::KeyValue> answer;
  test::processEventsUntil(
      [&] { return (answer = KeyTree::getValue(kHkeyCurrentUser, paths().response, kResponseCodeValue)).has_value(); },
      kAnswerBound);
  if (!answer) return std::nullopt;
  return std::get<uint32_t>(*answer);
}

// Opens the event by its name, creating it if the agent has not done so yet, so waiting may begin
// before the agent is up.
bool agentReady(uint32_t milliseconds) {
  return hostlink::Event::create(readyEventName()).waitSync(milliseconds);
}

// Registers the task, checks the restart settings that registration gave it, three attempts an
// hour apart, and then overwrites the interval in the store. The save has to come before the
// start, so that the run uses the shorter interval.
void startThroughTheTask(int restartIntervalSeconds = 3600) {
  hostlink::WindowsTaskScheduler scheduler;
  test::runTask(scheduler.registerTask(kFolder, kTask, kProgram));
  auto task = TaskStore::getTask(kFolder, kTask);
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->restartCount, 3);
  EXPECT_EQ(task->restartIntervalSeconds, 3600);
  task->restartIntervalSeconds = restartIntervalSeconds;
  ASSERT_EQ(TaskStore::saveTask(kFolder, kTask, *task), 0u);
  test::runTask(scheduler.startTask(kFolder, kTask));
}

// Returns the exit code, or -1 when the program did not end in time or was ended by a signal. That
// keeps such cases apart from the codes 0 and 1 the tests expect.
int runDirectly(const QProcessEnvironment& environment) {
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QString::fromStdString(kProgram), {});
  if (!program.waitForFinished(static_cast<int>(kStartBoundMs))) {
    program.kill();
    program.waitForFinished();
    return -1;
  }
  return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

TEST(SyncAgentProgramTest, StartedByTheTaskItAnswersTheDesktopProgramAndEndsOnRequest) {
  AgentSession session;
  // Removes an event left under this name, since one that is still set would report an agent as
  // ready before it started.
  platform::unlinkNamedEvent(readyEventName());
  startThroughTheTask();
  ASSERT_TRUE(agentReady(kStartBoundMs)) << "the agent never signalled ready";
  const auto pid = TaskStore::runningInstance(kFolder, kTask);
  ASSERT_TRUE(pid.has_value());

  EXPECT_EQ(command(ControlCommandCode::scheduleBackgroundJob, kUploadJobId),
            static_cast<uint32_t>(ControlResponseCode::success));
  // An unknown job is answered with a failure code, not with silence, and the agent goes on taking
  // commands.
  EXPECT_EQ(command(ControlCommandCode::scheduleBackgroundJob, "unknown.job"),
            static_cast<uint32_t>(ControlResponseCode::failure));

  // A second start while one runs ends at once with 0 and leaves the first one alone.
  EXPECT_EQ(runDirectly(QProcessEnvironment::systemEnvironment()), 0);
  EXPECT_EQ(TaskStore::runningInstance(kFolder, kTask), pid);

  // The answer must be written before the agent ends, so a success here also shows that the
  // request was acknowledged and not just obeyed.
  EXPECT_EQ(command(ControlCommandCode::terminateSyncAgentProcess, ""),
            static_cast<uint32_t>(ControlResponseCode::success));
  EXPECT_TRUE(test::processEventsUntil([] { return !TaskStore::runningInstance(kFolder, kTask).has_value(); }, kAnswerBound));
  // Ending on request is no failure: the task does not start it again.
  test::processEventsUntil([] { return false; }, 1500ms);
  EXPECT_FALSE(TaskStore::runningInstance(kFolder, kTask).has_value());
}

TEST(SyncAgentProgramTest, ACrashedAgentIsStartedAgainByItsTask) {
  AgentSession session;
  platform::unlinkNamedEvent(readyEventName());
  startThroughTheTask(1);
  ASSERT_TRUE(agentReady(kStartBoundMs));
  const auto first = TaskStore::runningInstance(kFolder, kTask);
  ASSERT_TRUE(first.has_value());

  // The event is still set from the first start. Without this reset, the later wait for readiness
  // would succeed even if the new agent never signalled.
  hostlink::Event::create(readyEventName()).reset();
  // SIGKILL cannot be caught, so the agent gets no chance to end in order, and the task sees a
  // failure rather than a requested end.
  ASSERT_EQ(::kill(*first, SIGKILL), 0);
  std::optional<pid_t> second;
  ASSERT_TRUE(test::processEventsUntil(
      [&] {
        second = TaskStore::runningInstance(kFolder, kTask);
        // Until the restart there may be no instance, or still the killed one; only a different
        // process id counts as the new agent.
        return second.has_value() && second != first;
      },
      kAnswerBound));
  EXPECT_TRUE(agentReady(kStartBoundMs)) << "the restarted agent takes commands again";
  EXPECT_EQ(command(ControlCommandCode::scheduleBackgroundJob, kUploadJobId),
            static_cast<uint32_t>(ControlResponseCode::success));
}

TEST(SyncAgentProgramTest, ALockThatCannotBeTakenIsAnErrorExit) {
  AgentSession session;
  // A plain file where a folder is expected, so no lock file can be created beneath it.
  const fs::path notAFolder = session.home().root() / "plain-file";
  { std::ofstream(notAFolder) << "x"; }
  struct Case {
    const char* what;
    std::optional<std::string> runtime;
  };
  // Without a runtime folder the private one in the temporary folder stands in; here it is open
  // to others, so it is refused.
  const fs::path temporary = session.home().root() / "tmp";
  const fs::path openFallback = temporary / ("runtime-" + std::string(getpwuid(geteuid())->pw_name));
  fs::create_directories(openFallback);
  fs::permissions(openFallback, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  for (const Case& c : {Case{"no runtime folder and no private fallback", std::nullopt},
                        Case{"runtime folder is a file", notAFolder.string()}}) {
    SCOPED_TRACE(c.what);
    auto environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points the program at the prepared folder, where the fallback with rights for others
    // already waits under the user's name.
    environment.insert("TMPDIR", QString::fromStdString(temporary.string()));
    // The variable must be removed explicitly in the first case, because the session has set it in
    // this process and the copied environment contains it.
    if (c.runtime) environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(*c.runtime));
    else environment.remove("XDG_RUNTIME_DIR");
    // 1 marks a lock that could not be taken at all, in contrast to the 0 of a second start that
    // finds the lock held by a running agent.
    EXPECT_EQ(runDirectly(environment), 1);
  }
}

}  // namespace
}  // namespace halvex::sync_agent
