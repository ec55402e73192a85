/*
 * Drives the sync agent controller against the real agent program: its start through the task
 * scheduler, commands and answers through the key tree, uploads to a fake cloud, and its end or
 * silence. The fixture builds the program's service tables in a temporary home; controller() makes
 * a controller whose initialize() returns with the agent ready while the cloud setting is on.
 * schedule() and terminate() write a numbered command and wait for the answer with the same
 * number, which storedSequence() lets tests follow. Changes of the cloud setting are handled in
 * the event loop, so tests wait for schedulingCalls_ before checking the outcome.
 */
#include "infrastructure/sync_agent/sync_agent_controller_impl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "application/database/database_service.h"
#include "application/initializer/configure_services.h"
#include "application/report/report_service.h"
#include "application/cloud_communication/authentication_service.h"
#include "cloud_communication/initializer/configure_services.h"
#include "cloud_communication/jobs/background_jobs.h"
#include "cloud_communication/log_search/log_search_job_service.h"
#include "../../application/startup_fakes.h"
#include "fake_cloud/fake_cloud.h"
#include "hostlink/ready_event.h"
#include "infrastructure/initializer/configure_services.h"
#include "platform/key_tree.h"
#include "platform/named_event.h"
#include "platform/task_store.h"
#include "shared/async/tasks.h"
#include "shared/initializer/configure_services.h"
#include "shared/logging/logger_context.h"
#include "support/event_loop.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

namespace halvex::sync_agent {
namespace {

namespace fs = std::filesystem;
using platform::KeyTree;
using platform::kHkeyCurrentUser;
using platform::TaskStore;
using namespace std::chrono_literals;

using test::ScopedEnv;

fs::path makeRuntimeFolder(const test::TempHome& home) {
  const fs::path run = home.root() / "run";
  fs::create_directories(run);
  // Replacing sets the mode to exactly 0700 whatever the umask gave; a runtime directory is
  // expected to belong to its user alone.
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  return run;
}

std::string readAll(const fs::path& root, const std::string& prefix) {
  std::string text;
  std::error_code ignored;
  // The error code makes a missing root give the end iterator, so a log not written yet reads as
  // empty text. Files come in no fixed order, so search the result but do not rely on positions.
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
    std::ifstream in(it->path());
    text.append(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

QCoro::Task<void> loggingReady() { co_await logging::LoggerContextInstance::asyncInitializationDone(); }

QCoro::Task<void> nothingToSchedule(std::vector<bool>* calls, bool enabled) {
  calls->push_back(enabled);
  co_return;
}

// The desktop program's side against the real agent program, started through the task stand-in
// in a session of its own (key tree, task store, runtime folder), with the fake cloud for its
// uploads. The services are the program's own tables in a temporary home.
class SyncAgentControllerTest : public ::testing::Test {
protected:
  // The initializers depend on declaration order: cloud_ and home_ exist before the helpers in
  // this list use them, and the variables are set before the services are built and before an
  // agent is started.
  SyncAgentControllerTest()
      : runtime_("XDG_RUNTIME_DIR", makeRuntimeFolder(home_).string()),
        cloudConfig_("HALVEX_CLOUD_CONFIG", writeCloudConfiguration()),
        cloudEnabled_("CORVAN_CLOUD_ENABLED", "true") {
    ioc::ServiceCollection services;
    shared::configureServices(services);
    application::configureServices(services);
    cloud::configureServices(services);
    infrastructure::configureServices(services);
    ioc::setServiceLocator(services.buildServiceLocator());
    test::runTask(loggingReady());
    settings_ = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
    names_ = SyncAgentNames::forAccount(kAccount);
    // A named event outlives the object that opened it, so one left set by an earlier run would
    // make an absent agent look ready.
    platform::unlinkNamedEvent(names_.readyEventName);
  }

  ~SyncAgentControllerTest() override {
    // The controller goes first because the services are still there, and because its callback
    // writes to schedulingCalls_, which would be destroyed before controller_ if that were left to
    // member order. The task is stopped because the agent is a process of its own and would
    // outlive the test.
    controller_.reset();
    TaskStore::stop(kTaskFolder, names_.taskName);
    platform::unlinkNamedEvent(names_.readyEventName);
    ioc::setServiceLocator(nullptr);
  }

  std::string writeCloudConfiguration() {
    const fs::path file = home_.root() / "cloud.json";
    std::ofstream(file) << cloud_.clientConfiguration().dump();
    return file.string();
  }

  // Replaces the previous controller, so a reference from an earlier call dies. Tests with a
  // silent agent pass a short time-out, as they wait it out; the default leaves a real agent room
  // to answer.
  SyncAgentControllerImpl& controller(std::chrono::milliseconds responseTimeout = 20s) {
    SyncAgentControllerParts parts;
    parts.scheduler = std::make_shared<WindowsTaskScheduler>();
    parts.settings = settings_;
    parts.paths = std::make_shared<AgentFolder>();
    parts.accountName = kAccount;
    parts.timings.readyTimeoutMs = 30000;
    parts.timings.responseTimeout = responseTimeout;
    parts.timings.terminateGrace = 300ms;
    parts.timings.settlePause = 100ms;
    controller_ = std::make_unique<SyncAgentControllerImpl>(parts);
    return *controller_;
  }

  SyncAgentController::SchedulingCallback recordScheduling() {
    // The lambda is no coroutine itself: it hands its arguments to a free one, whose frame copies
    // them. A coroutine lambda would read its capture from the closure, which may be gone once it
    // is suspended.
    return [calls = &schedulingCalls_](bool enabled) { return nothingToSchedule(calls, enabled); };
  }

  // Waiting 0 ms just polls, so this says whether the event is set now.
  bool agentReady() const { return hostlink::Event::create(names_.readyEventName).waitSync(0); }
  std::optional<pid_t> agentProcess() const { return TaskStore::runningInstance(kTaskFolder, names_.taskName); }
  // False covers both a disabled task and one that was never registered.
  bool taskEnabled() const {
    const auto task = TaskStore::getTask(kTaskFolder, names_.taskName);
    return task && task->enabled;
  }
  std::optional<uint32_t> storedSequence() const {
    const auto value = KeyTree::getValue(kHkeyCurrentUser, names_.keys.request, kSequenceNumberValue);
    if (!value) return std::nullopt;
    return std::get<uint32_t>(*value);
  }
  std::string agentLog() const { return readAll(home_.dataHome(), "corvan_"); }

  // The agent programs of the build: "sync_agent" beside the build's program folder.
  class AgentFolder final : public storage::StoragePathProvider {
  public:
// The macro answers the other getters with an empty path, as the controller is tested with the
// agent folder alone.
#define HALVEX_UNUSED_FOLDER(name) \
  QCoro::Task<fs::path> name() override { co_return fs::path(); }
    HALVEX_UNUSED_FOLDER(getLogFileDirectory)
    HALVEX_UNUSED_FOLDER(getDatabaseDirectory)
    HALVEX_UNUSED_FOLDER(getExternalProfilesDirectory)
    HALVEX_UNUSED_FOLDER(getSettingsDirectory)
    HALVEX_UNUSED_FOLDER(getSecretsDirectory)
    HALVEX_UNUSED_FOLDER(getReportsDirectory)
    HALVEX_UNUSED_FOLDER(getDocumentsDirectory)
#undef HALVEX_UNUSED_FOLDER
    QCoro::Task<fs::path> getAgentBinariesDirectory() override {
      co_return fs::path(std::string(HALVEX_BINARY_DIR) + "/sync_agent");
    }
  };

  // The backslash between host and user becomes a comma in the task name: "(TESTHOST,tester)".
  static constexpr const char* kAccount = "TESTHOST\\tester";
  fake_cloud::FakeCloud cloud_;
  test::TempHome home_;
  ScopedEnv runtime_;
  ScopedEnv cloudConfig_;
  ScopedEnv cloudEnabled_;
  std::shared_ptr<settings::GeneralSettingsServices> settings_;
  SyncAgentNames names_;
  std::unique_ptr<SyncAgentControllerImpl> controller_;
  std::vector<bool> schedulingCalls_;
};

TEST_F(SyncAgentControllerTest, NamesFollowTheBuildAndTheAccount) {
  EXPECT_EQ(names_.taskName, appNameWithBuildInfo() + " (TESTHOST,tester)");
  EXPECT_EQ(names_.keys.command, "Software\\Halvex AG\\" + appNameWithBuildInfo() + "\\Control\\Command");
  EXPECT_EQ(names_.keys.response, "Software\\Halvex AG\\" + appNameWithBuildInfo() + "\\Control\\Response");
  // The code is padded to eight hexadecimal digits, so 2 and 0x80070005 give texts of equal
  // length.
  EXPECT_EQ(hrText(2), "HR=0x00000002");
  EXPECT_EQ(hrText(0x80070005u), "HR=0x80070005");
}

// The program's table makes the controller from its configuration provider, a new one each time,
// over the locator's settings and folders.
TEST_F(SyncAgentControllerTest, TheLocatorsConfigurationProviderGivesTheControllersParts) {
  auto locator = ioc::serviceLocator();
  auto provider = locator->get<SyncAgentControllerConfigurationProvider>();
  // The first provider is still held here, so the second cannot get the same address by reuse.
  EXPECT_NE(provider, locator->get<SyncAgentControllerConfigurationProvider>()) << "transient";
  const auto parts = provider->configuration(*locator);
  EXPECT_EQ(parts.settings, settings_);
  EXPECT_EQ(parts.paths, locator->get<storage::StoragePathProvider>());
  EXPECT_TRUE(parts.scheduler);
  EXPECT_FALSE(parts.accountName.empty());
}

// One upload pass end to end: a log-search event and a MID report of the signed-in user, queued in
// the local database by this process, are sent by the agent to the cloud after the schedule
// command; then the agent is terminated.
TEST_F(SyncAgentControllerTest, TheScheduledUploadRunsInTheAgentAndTerminateStopsIt) {
  fake_cloud::FakeUser user{"user-1", "erika@example.com", "Secret123!", "Erika", "Muster", "de_CH", true,
                            std::vector<std::string>{"METERING_COMMISSIONER"}};
  cloud_.addUser(user);
  auto authentication = ioc::serviceLocator()->get<cloud::AuthenticationService>();
  ASSERT_TRUE(test::runTask(authentication->authenticate(user.email, user.password)).isSuccess());
  report::MidReportData mid;
  mid.correlationId = CorrelationId("CORVAN:agent-mid");
  mid.midSensorSerialNumber = "MID-AGENT";
  mid.deviceInfo.nfcId = "04A1B2C3D4E5F6";
  mid.deviceInfo.serialNumber = "12345-67890-123-456";
  mid.templateId = "T-1";
  mid.userId = user.id;
  auto reports = ioc::serviceLocator()->get<report::ReportService>();
  ASSERT_FALSE(test::runTask(reports->scheduleMidReportUpload(mid)).has_value()) << "the report is queued";
  ASSERT_EQ(test::runTask(reports->countUnsentMidReportJobs(user.id)), 1);

  LogSearchEventDto event;
  event.eventId = "AGENT_UPLOAD";
  event.success = true;
  auto logSearch = ioc::serviceLocator()->get<cloud::LogSearchJobService>();
  const auto jobId = test::runTask(logSearch->create(event));
  ASSERT_TRUE(jobId.has_value()) << "the event is queued";
  // Closes the database in this process before the agent, which takes the queued work from it, is
  // started.
  ioc::serviceLocator()->get<DatabaseService>()->close();

  auto& control = controller();
  test::runTask(control.initialize(recordScheduling()));
  // No waiting is needed: initialize returns after the agent has signalled, so these checks are
  // immediate.
  EXPECT_TRUE(agentReady());
  EXPECT_TRUE(taskEnabled());
  ASSERT_TRUE(agentProcess().has_value());
  const auto registered = TaskStore::getTask(kTaskFolder, names_.taskName);
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(fs::path(registered->applicationPath).filename(), kAgentProgramName);

  test::runTask(control.schedule(cloud::uploadJobDescriptor()));
  EXPECT_EQ(storedSequence(), 1u) << "the first command ever is number 1";
  EXPECT_FALSE(control.client().awaitingResponse());
  // schedule returns once the command is answered, not once the job has run, so the uploads are
  // awaited separately.
  ASSERT_TRUE(test::processEventsUntil([&] { return !cloud_.requests("POST", "/api/v3/logs.*").empty(); }, 30s))
      << agentLog();
  EXPECT_NE(cloud_.requests("POST", "/api/v3/logs.*").front().body.find("AGENT_UPLOAD"), std::string::npos);
  ASSERT_TRUE(test::processEventsUntil(
      [&] { return !cloud_.requests("POST", "/report/v1/reports/MID/sensor/MID-AGENT.*").empty(); }, 30s))
      << agentLog();
  EXPECT_TRUE(test::processEventsUntil(
      [&] { return agentLog().find("Background job " + std::string(kUploadJobId) + " was executed successfully.") !=
                   std::string::npos; },
      20s))
      << agentLog();
  EXPECT_NE(agentLog().find(" : SyncAgent : Starting Halvex Ovrella"), std::string::npos) << "the agent logs to files";

  test::runTask(control.terminate());
  EXPECT_EQ(storedSequence(), 2u);
  // The answer to the command may come before the process has ended, so its exit is polled, while
  // the event is expected to be reset by then.
  EXPECT_TRUE(test::processEventsUntil([&] { return !agentProcess().has_value(); }, 20s));
  EXPECT_FALSE(agentReady()) << "the event is reset after the agent was asked to end";
  EXPECT_TRUE(taskEnabled()) << "the setting is on: the next logon starts it again";
  // A requested end is not mistaken for a silent agent: the callback that follows a restart or a
  // change of the setting is not called.
  EXPECT_TRUE(schedulingCalls_.empty());
}

TEST_F(SyncAgentControllerTest, AFailureAnswerFailsTheCallWithTheAgentsReasonAndTheNextCommandStillGoes) {
  auto& control = controller();
  test::runTask(control.initialize(recordScheduling()));
  BackgroundPeriodicJobDescriptor unknown;
  unknown.jobId = "unknown.job";
  try {
    test::runTask(control.schedule(unknown));
    ADD_FAILURE() << "a failure answer was taken for success";
  } catch (const SyncAgentException& e) {
    EXPECT_EQ(*e.message(),
              "Command request #1 'unknown.job' failed: No background job descriptor was registered for given jobId "
              "unknown.job.");
  }
  EXPECT_FALSE(control.client().awaitingResponse());
  test::runTask(control.schedule(cloud::uploadJobDescriptor()));
  // The refused command used number 1, so this one is 2; numbers count commands sent, not commands
  // that succeeded.
  EXPECT_EQ(storedSequence(), 2u);
}

// No agent answers, though the ready event is set: the specified time-out, after which a late
// answer to that command does not complete the next one.
TEST_F(SyncAgentControllerTest, ASilentAgentTimesOutAndItsLateAnswerCompletesNothingElse) {
  const auto event = hostlink::Event::create(names_.readyEventName);
  // The set event stands in for a running agent: the controller goes on to send, and nobody
  // answers.
  event.set();
  auto& control = controller(800ms);
  try {
    test::runTask(control.schedule(cloud::uploadJobDescriptor()));
    ADD_FAILURE() << "no time-out";
  } catch (const SyncAgentException& e) {
    EXPECT_EQ(*e.message(), "Timeout while waiting for response #1.");
  }
  EXPECT_FALSE(control.client().awaitingResponse());

  bool done = false;
  std::exception_ptr failure;
  // The coroutine runs beside the test, which has to write the answers itself; runTask would hold
  // the test until the end. Its references point to locals declared before running, so they
  // outlive it.
  auto second = [](ControlServerClient& client, bool& finished, std::exception_ptr& error) -> QCoro::Task<void> {
    try {
      co_await client.sendCommand(ControlCommand::terminateSyncAgentProcess());
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  };
  auto running = second(control.client(), done, failure);
  // Waits until #2 is written; an answer placed earlier would not test the pending wait.
  ASSERT_TRUE(test::processEventsUntil([&] { return storedSequence() == 2u; }, 2s));
  // The late answer to #1 arrives while #2 is awaited.
  KeyTree::setValue(kHkeyCurrentUser, names_.keys.response, kResponseCodeValue, 0u);
  // The code goes in first and the number last, because the number tells which command is answered
  // and completes the wait.
  KeyTree::setValue(kHkeyCurrentUser, names_.keys.response, kResponseSequenceNumberValue, 1u);
  // A condition that stays false lets events run for the full 300 ms, well inside the 800 ms
  // time-out, so the wait for #2 is still open at the next check.
  test::processEventsUntil([] { return false; }, 300ms);
  EXPECT_FALSE(done) << "an answer to another command ended the wait";
  // Code 0 is still stored from before, so the matching number alone completes the command with
  // success.
  KeyTree::setValue(kHkeyCurrentUser, names_.keys.response, kResponseSequenceNumberValue, 2u);
  ASSERT_TRUE(test::processEventsUntil([&] { return done; }, 2s));
  EXPECT_EQ(failure, nullptr);
}

TEST_F(SyncAgentControllerTest, AFailedWriteIsReportedAndDoesNotBlockLaterCommands) {
  hostlink::Event::create(names_.readyEventName).set();
  auto& control = controller(800ms);
  // A first command, unanswered, opens the channel.
  EXPECT_THROW(test::runTask(control.schedule(cloud::uploadJobDescriptor())), SyncAgentException);
  // The Command key cannot take values: a file stands where its folder belongs.
  const fs::path commandKey = *KeyTree::keyFolder(kHkeyCurrentUser, names_.keys.command);
  fs::remove_all(commandKey);
  std::ofstream(commandKey) << "x";
  try {
    test::runTask(control.schedule(cloud::uploadJobDescriptor()));
    ADD_FAILURE() << "a failed write was taken for success";
  } catch (const SyncAgentException& e) {
    EXPECT_EQ(*e.message(), "Sending command FAILED");
  }
  EXPECT_FALSE(control.client().awaitingResponse());
  // The failed write did not use up a number: the stored one stays 1 and the next command is #2.
  EXPECT_EQ(storedSequence(), 1u) << "nothing was sent";

  fs::remove(commandKey);
  ASSERT_EQ(KeyTree::createKey(kHkeyCurrentUser, names_.keys.command), 0u);
  try {
    // There is still no agent, so a time-out is the expected end; its number shows that the write
    // went through.
    test::runTask(control.schedule(cloud::uploadJobDescriptor()));
  } catch (const SyncAgentException& e) {
    EXPECT_EQ(*e.message(), "Timeout while waiting for response #2.") << "written and awaited, not discarded";
  }
  EXPECT_EQ(storedSequence(), 2u);
}

TEST_F(SyncAgentControllerTest, SwitchingTheCloudOffStopsTheAgentAndOnStartsItAgain) {
  auto& control = controller();
  test::runTask(control.initialize(recordScheduling()));
  ASSERT_TRUE(agentReady());
  // Lets work queued by initialize finish first, so that what follows comes from the change of the
  // setting.
  test::drainEvents();

  // This task ends with the setting saved; the controller reacts later in the event loop. The
  // callback comes after the agent is stopped, so the checks behind the wait are immediate.
  test::runTask(settings_->setCloudConnectionEnabled(false));
  ASSERT_TRUE(test::processEventsUntil([&] { return !schedulingCalls_.empty(); }, 30s));
  EXPECT_EQ(schedulingCalls_, std::vector<bool>{false});
  EXPECT_FALSE(agentProcess().has_value());
  EXPECT_FALSE(agentReady());
  EXPECT_FALSE(taskEnabled());

  test::runTask(settings_->setCloudConnectionEnabled(true));
  // Longer than the 30 s allowed for the agent to get ready, as the callback follows the start.
  ASSERT_TRUE(test::processEventsUntil([&] { return schedulingCalls_.size() == 2; }, 40s));
  EXPECT_EQ(schedulingCalls_.back(), true);
  EXPECT_TRUE(agentReady());
  EXPECT_TRUE(taskEnabled());
  EXPECT_TRUE(agentProcess().has_value());
}

// How an agent stops answering: ended without resetting its ready event, before the command or
// while the command waits for its answer.
enum class Silence { endedBefore, endedWhileAsked };

// Runs the same test once for each way of falling silent. log_ belongs to the derived class, so it
// is created after the base fixture has set up logging and the services.
class SilentAgentTest : public SyncAgentControllerTest, public ::testing::WithParamInterface<Silence> {
protected:
  std::string capturedLines() const {
    std::string text;
    for (const auto& line : log_.lines()) text += line.formatted + "\n";
    return text;
  }

  test::LogCapture log_;
};

// The unanswered schedule fails with its reason where it was asked, and the program starts a new
// agent in the silent one's place and has the job scheduled on it.
TEST_P(SilentAgentTest, TheUnansweredScheduleFailsAndANewAgentTakesThePlace) {
  auto& control = controller(800ms);
  test::runTask(control.initialize(recordScheduling()));
  const auto first = agentProcess();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(agentReady());
  ::kill(*first, GetParam() == Silence::endedBefore ? SIGKILL : SIGSTOP);
  // SIGKILL cannot be handled, so the event stays set as if the agent were there. In the other
  // case SIGSTOP freezes the agent, which keeps it from answering before it is killed further
  // down.
  if (GetParam() == Silence::endedBefore) {
    ASSERT_TRUE(test::processEventsUntil([&] { return !agentProcess().has_value(); }, 10s));
  }

  bool done = false;
  std::optional<std::string> failure;
  auto asking = [](SyncAgentControllerImpl& c, bool& finished, std::optional<std::string>& error) -> QCoro::Task<void> {
    try {
      co_await c.schedule(cloud::uploadJobDescriptor());
    } catch (const SyncAgentException& e) {
      error = e.message();
    }
    finished = true;
  };
  auto running = asking(control, done, failure);
  if (GetParam() == Silence::endedWhileAsked) {
    // Number 1 in the key means the command is out; the frozen agent is then killed while the
    // controller waits for its answer.
    ASSERT_TRUE(test::processEventsUntil([&] { return storedSequence() == 1u; }, 5s));
    ::kill(*first, SIGKILL);
  }
  ASSERT_TRUE(test::processEventsUntil([&] { return done; }, 10s));
  EXPECT_EQ(failure, std::optional<std::string>("Timeout while waiting for response #1."));

  ASSERT_TRUE(test::processEventsUntil([&] { return !schedulingCalls_.empty(); }, 40s)) << capturedLines();
  EXPECT_EQ(schedulingCalls_, std::vector<bool>{true}) << "the job goes to the new agent";
  const auto second = agentProcess();
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first);
  EXPECT_TRUE(agentReady());
  EXPECT_TRUE(taskEnabled());
  EXPECT_TRUE(log_.find("Background agent did not answer - starting it again...").has_value());
  EXPECT_TRUE(log_.find("Timeout while waiting for response #1.").has_value());
  test::runTask(control.schedule(cloud::uploadJobDescriptor()));
  // Number 1 was the lost command and 2 is this one, so the restart sent no command of its own.
  EXPECT_EQ(storedSequence(), 2u) << "the new agent answers";
}

INSTANTIATE_TEST_SUITE_P(Silences, SilentAgentTest,
                         ::testing::Values(Silence::endedBefore, Silence::endedWhileAsked));

// Switching the cloud off while the agent is gone without a word: its terminate command goes
// unanswered, and the agent is stopped and its task disabled all the same.
TEST_F(SyncAgentControllerTest, SwitchingTheCloudOffStopsAnAgentThatDoesNotAnswer) {
  test::LogCapture log;
  auto& control = controller(800ms);
  test::runTask(control.initialize(recordScheduling()));
  const auto agent = agentProcess();
  ASSERT_TRUE(agent.has_value());
  ::kill(*agent, SIGKILL);
  ASSERT_TRUE(agentReady()) << "the event is left set";
  test::drainEvents();

  test::runTask(settings_->setCloudConnectionEnabled(false));
  ASSERT_TRUE(test::processEventsUntil([&] { return !schedulingCalls_.empty(); }, 30s)) << agentLog();
  EXPECT_EQ(schedulingCalls_, std::vector<bool>{false});
  // The dead agent could not reset its event, so the controller has to have done it.
  EXPECT_FALSE(agentReady());
  EXPECT_FALSE(taskEnabled());
  EXPECT_TRUE(log.find("Timeout while waiting for response #1. The background agent is stopped without its answer.").has_value());
}

// An agent still running from an earlier session while the setting is off: the program's first
// look at the setting stops it, through a channel it opens for that.
TEST_F(SyncAgentControllerTest, AnAgentRunningWithTheCloudOffIsStoppedAtStart) {
  // No controller exists yet, so nothing reacts to the setting here.
  test::runTask(settings_->setCloudConnectionEnabled(false));
  // The agent is started through the scheduler directly, to be running before the controller is
  // made.
  hostlink::WindowsTaskScheduler scheduler;
  test::runTask(scheduler.registerTask(kTaskFolder, names_.taskName, std::string(HALVEX_BINARY_DIR) + "/hosts/SyncAgent"));
  test::runTask(scheduler.startTask(kTaskFolder, names_.taskName));
  ASSERT_TRUE(hostlink::Event::create(names_.readyEventName).waitSync(30000));

  auto& control = controller();
  test::runTask(control.initialize(recordScheduling()));
  ASSERT_TRUE(test::processEventsUntil([&] { return !schedulingCalls_.empty(); }, 30s));
  EXPECT_EQ(schedulingCalls_, std::vector<bool>{false});
  EXPECT_TRUE(test::processEventsUntil([&] { return !agentProcess().has_value(); }, 20s));
  EXPECT_FALSE(taskEnabled());
}

}  // namespace
}  // namespace halvex::sync_agent
