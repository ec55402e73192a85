/*
 * Puts a SyncAgentServer through the key tree values that the desktop program writes, then reads
 * back the response, the exit code and the ready event. A command travels from sendCommand through
 * the command and request keys to the started server, which runs a job or ends and leaves its
 * answer in the response key. The server works only while the event loop turns, so the tests wait
 * with processEventsUntil instead of checking at once. The fixture's exit callback just records
 * the code, so a terminate command leaves the test process running.
 */
#include "application/sync_agent/sync_agent_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "hostlink/ready_event.h"
#include "infrastructure/sync_agent/key_tree_control_keys.h"
#include "platform/key_tree.h"
#include "platform/named_event.h"
#include "shared/async/completer.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::sync_agent {
namespace {

using platform::KeyTree;
using platform::kHkeyCurrentUser;
using namespace std::chrono_literals;

const ControlKeyPaths kPaths = ControlKeyPaths::forApp("Ovrella Test");

// The desktop program's side: the command values first, then the new sequence number.
void sendCommand(std::optional<uint32_t> code, const std::string& argument) {
  // The old response goes first, so that a later wait on responseCode() can end only at the answer
  // to this command and not at the one before it.
  KeyTree::deleteValue(kHkeyCurrentUser, kPaths.response, kResponseCodeValue);
  // A missing code must delete the stored value. Otherwise the "no code at all" case would send
  // the 2 left by the case before it.
  if (code) KeyTree::setValue(kHkeyCurrentUser, kPaths.command, kRequestCodeValue, *code);
  else KeyTree::deleteValue(kHkeyCurrentUser, kPaths.command, kRequestCodeValue);
  KeyTree::setValue(kHkeyCurrentUser, kPaths.command, kRequestArgumentValue, argument);
  const auto current = KeyTree::getValue(kHkeyCurrentUser, kPaths.request, kSequenceNumberValue);
  // The first command gets 1, the next 2 and so on. std::get throws if the stored value is not a
  // uint32_t.
  const uint32_t next = current ? std::get<uint32_t>(*current) + 1 : 1;
  KeyTree::setValue(kHkeyCurrentUser, kPaths.request, kSequenceNumberValue, next);
}

std::optional<uint32_t> responseCode() {
  const auto value = KeyTree::getValue(kHkeyCurrentUser, kPaths.response, kResponseCodeValue);
  if (!value) return std::nullopt;
  return std::get<uint32_t>(*value);
}

std::string failureReason() {
  const auto value = KeyTree::getValue(kHkeyCurrentUser, kPaths.response, kResponseFailureReasonValue);
  // An absent reason reads as an empty string, so a comparison with "" accepts both.
  return value ? std::get<std::string>(*value) : "";
}

class SyncAgentServerTest : public ::testing::Test {
protected:
  SyncAgentServerTest() {
    // An event still set under this name would make readySet() true before a server has started,
    // so the name is unlinked before the signal is made.
    platform::unlinkNamedEvent(eventName_);
    ready_ = std::make_shared<NamedReadySignal>(eventName_);
  }
  ~SyncAgentServerTest() override { platform::unlinkNamedEvent(eventName_); }

  // The period of one hour keeps periodic ticks out of a test, so a counted run comes from the
  // command itself. The exit callback holds this, so the server must not outlive the fixture; the
  // tests keep it in a local variable.
  std::unique_ptr<SyncAgentServer> makeServer(std::map<std::string, SyncAgentServer::Job> jobs,
                                              std::chrono::milliseconds period = 1h) {
    SyncAgentServer::Options options;
    options.jobPeriod = period;
    options.exit = [this](int code) { exitCode_ = code; };
    return std::make_unique<SyncAgentServer>(std::make_shared<KeyTreeControlKeys>(kPaths), ready_, std::move(jobs),
                                             options);
  }
  // A wait of 0 returns at once, so this asks for the present state and never blocks.
  bool readySet() const { return hostlink::Event::create(eventName_).waitSync(0); }

  test::TempHome home_;
  std::string eventName_ = "sync agent server test " + std::to_string(::getpid());
  std::shared_ptr<NamedReadySignal> ready_;
  // Empty means that exit was not called, which differs from an exit with code 0.
  std::optional<int> exitCode_;
};

TEST_F(SyncAgentServerTest, AnswersEachCommand) {
  struct Case {
    const char* what;
    std::optional<uint32_t> code;
    std::string argument;
    ControlResponseCode response;
    std::string reason;
    int runs;
    std::optional<int> exitCode;
  };
  const Case cases[] = {
      {"schedule a known job", 1, kUploadJobId, ControlResponseCode::success, "", 1, std::nullopt},
      {"schedule an unknown job", 1, "other.job", ControlResponseCode::failure,
       "No background job descriptor was registered for given jobId other.job.", 0, std::nullopt},
      {"a code the desktop never sends", 2, "", ControlResponseCode::failure, "Unsupported command 2.", 0, std::nullopt},
      {"no code at all", std::nullopt, "", ControlResponseCode::failure, "Unsupported command (none).", 0, std::nullopt},
      {"terminate", 4, "", ControlResponseCode::success, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture lives through all the cases, so a recorded exit has to be cleared before the
    // next one.
    exitCode_.reset();
    // Declared before the server because the job holds a reference to it: locals are destroyed in
    // reverse order, so the server goes first.
    int runs = 0;
    auto server = makeServer({{kUploadJobId, [&runs]() -> QCoro::Task<bool> {
                                 ++runs;
                                 co_return true;
                               }}});
    ASSERT_TRUE(server->start());
    sendCommand(c.code, c.argument);
    ASSERT_TRUE(test::processEventsUntil([] { return responseCode().has_value(); }));
    EXPECT_EQ(responseCode(), static_cast<uint32_t>(c.response));
    EXPECT_EQ(failureReason(), c.reason);
    // For a case that expects no run, this becomes true only if an unwanted run happens, so it
    // normally waits the full 300 ms. For a case that expects one run, it ends at that run.
    test::processEventsUntil([&] { return runs >= c.runs && runs > 0; }, 300ms);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(exitCode_, c.exitCode);
  }
}

TEST_F(SyncAgentServerTest, SetsTheReadyEventOnlyOnceItTakesCommandsAndIgnoresOlderOnes) {
  // A command left by an earlier run must not be carried out by this one.
  ASSERT_EQ(KeyTree::createKey(kHkeyCurrentUser, kPaths.request), 0u);
  // Code 4 is terminate, so a server that carried out this old command would show it in exitCode_.
  sendCommand(4, "");
  auto server = makeServer({});
  EXPECT_FALSE(readySet());
  ASSERT_TRUE(server->start());
  EXPECT_TRUE(readySet());
  // The result is ignored on purpose: the loop should run its full 300 ms without an answer, which
  // gives a wrong one time to appear.
  test::processEventsUntil([] { return responseCode().has_value(); }, 300ms);
  EXPECT_FALSE(responseCode().has_value());
  EXPECT_FALSE(exitCode_.has_value());
  for (const auto* key : {&kPaths.command, &kPaths.request, &kPaths.response}) {
    EXPECT_TRUE(KeyTree::keyFolder(kHkeyCurrentUser, *key).has_value() &&
                std::filesystem::is_directory(*KeyTree::keyFolder(kHkeyCurrentUser, *key)));
  }
}

// The desktop program may send its first command before this agent is up, when an earlier one
// left the ready event set: a job to schedule that no one answered is still awaited.
TEST_F(SyncAgentServerTest, AnUnansweredJobToScheduleFromBeforeTheStartIsAnsweredOnlyOnce) {
  struct Case {
    const char* what;
    bool answeredBefore;
    int runs;
  };
  for (const Case& c : {Case{"unanswered", false, 1}, Case{"answered by an earlier agent", true, 0}}) {
    SCOPED_TRACE(c.what);
    test::TempHome home;
    KeyTreeControlKeys earlier(kPaths);
    ASSERT_TRUE(earlier.createKeys());
    sendCommand(1, kUploadJobId);
    if (c.answeredBefore) {
      // The response carries the sequence number of the command it answers. Reading the number
      // back is valid here because sendCommand has just stored it.
      ASSERT_TRUE(earlier.writeResponse(ControlResponseCode::success, "", *earlier.sequenceNumber()));
    }
    int runs = 0;
    auto server = makeServer({{kUploadJobId, [&runs]() -> QCoro::Task<bool> {
                                 ++runs;
                                 co_return true;
                               }}});
    ASSERT_TRUE(server->start());
    test::processEventsUntil([&] { return runs > 0; }, 300ms);
    EXPECT_EQ(runs, c.runs);
    // Success is expected in both cases: the new server writes it in the first, while in the
    // second it is the earlier answer, still in place.
    EXPECT_EQ(responseCode(), static_cast<uint32_t>(ControlResponseCode::success));
    EXPECT_EQ(server->scheduledJob().has_value(), !c.answeredBefore);
  }
}

TEST_F(SyncAgentServerTest, EndingOnRequestResetsTheReadyEvent) {
  auto server = makeServer({});
  ASSERT_TRUE(server->start());
  // Without this check, the event being unset at the end would prove nothing about the reset.
  ASSERT_TRUE(readySet());
  sendCommand(4, "");
  ASSERT_TRUE(test::processEventsUntil([&] { return exitCode_.has_value(); }));
  EXPECT_FALSE(readySet()) << "a start after this one would take it for its own agent's";
}

TEST_F(SyncAgentServerTest, RunsTheJobPeriodicallyWithoutOverlapAndGoesOnAfterAFailure) {
  int started = 0;
  int running = 0;
  int mostAtOnce = 0;
  auto server = makeServer({{kUploadJobId,
                             [&]() -> QCoro::Task<bool> {
                               ++started;
                               ++running;
                               mostAtOnce = std::max(mostAtOnce, running);
                               // Slower than the period: the next ticks come while this run goes on.
                               co_await delay(120ms);
                               // Counted down before the throw, so the failed first run also
                               // leaves the count right. The test for the first run holds after
                               // the delay because no second run may start meanwhile.
                               --running;
                               if (started == 1) throw std::runtime_error("no connection");
                               co_return true;
                             }}},
                           30ms);
  ASSERT_TRUE(server->start());
  sendCommand(1, kUploadJobId);
  // Three starts show both points: the second comes after the run that threw, the third after one
  // that succeeded. With a tick each 30 ms, several fall within one run of 120 ms and must not
  // start another.
  ASSERT_TRUE(test::processEventsUntil([&] { return started >= 3; }));
  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_EQ(server->scheduledJob(), std::string(kUploadJobId));
  // A run still waiting would resume in a later test's event loop, after its job is gone.
  EXPECT_TRUE(test::processEventsUntil([&] { return running == 0; }));
}

}  // namespace
}  // namespace halvex::sync_agent
