/*
 * Checks how terminate() ends a sync agent and what it then asks of the task scheduler. With a
 * server running in the same process, the command goes through the key tree, the server reports
 * exit code 0 and the ready event ends up reset. With no server, no command is written and only
 * the scheduler is called. In both cases the task is stopped and then enabled or disabled by the
 * cloud setting, and a recording scheduler keeps these calls in order.
 */
#include "infrastructure/sync_agent/sync_agent_terminator_impl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "application/sync_agent/sync_agent_server.h"
#include "hostlink/ready_event.h"
#include "infrastructure/sync_agent/key_tree_control_keys.h"
#include "platform/key_tree.h"
#include "platform/named_event.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::sync_agent {
namespace {

using platform::KeyTree;
using platform::kHkeyCurrentUser;
using namespace std::chrono_literals;

// The scheduler's calls, in order.
class RecordingScheduler final : public hostlink::WindowsTaskScheduler {
public:
  // Leaves no entry, so the lists compared in the tests cover enable, start and stop calls only.
  QCoro::Task<void> registerTask(std::string, std::string, std::string) override { co_return; }
  QCoro::Task<void> enableTask(std::string folder, std::string name, bool enable) override {
    calls.push_back("enable " + folder + "/" + name + (enable ? " on" : " off"));
    co_return;
  }
  QCoro::Task<void> startTask(std::string folder, std::string name) override {
    calls.push_back("start " + folder + "/" + name);
    co_return;
  }
  QCoro::Task<void> stopTask(std::string folder, std::string name) override {
    calls.push_back("stop " + folder + "/" + name);
    co_return;
  }
  std::vector<std::string> calls;
};

class SyncAgentTerminatorTest : public ::testing::Test {
protected:
  // The terminator finds a ready agent by this event, so one left set would make it write a
  // command in the test that has no agent.
  SyncAgentTerminatorTest() { platform::unlinkNamedEvent(eventName_); }
  ~SyncAgentTerminatorTest() override { platform::unlinkNamedEvent(eventName_); }

  std::shared_ptr<SyncAgentTerminatorImpl> terminator(bool cloudOn) {
    SyncAgentTerminatorImpl::Parts parts;
    parts.keys = paths_;
    parts.readyEventName = eventName_;
    parts.task = {"Halvex AG", "Ovrella Test (host,user)"};
    // The fixture keeps its own pointer to the recorder inside the wrapper, so a test can read the
    // calls after terminate().
    parts.scheduler = std::make_shared<WindowsTaskScheduler>(scheduler_);
    // The setting is captured by value because the callback is called after this function has
    // returned.
    parts.cloudConnectionEnabled = [cloudOn]() -> QCoro::Task<bool> { co_return cloudOn; };
    parts.gracePeriod = 300ms;
    return std::make_shared<SyncAgentTerminatorImpl>(std::move(parts));
  }
  // Empty means that no command was ever written; the number itself tells how many were.
  std::optional<uint32_t> sequenceNumber() const {
    const auto value = KeyTree::getValue(kHkeyCurrentUser, paths_.request, kSequenceNumberValue);
    return value ? std::optional<uint32_t>(std::get<uint32_t>(*value)) : std::nullopt;
  }

  test::TempHome home_;
  const ControlKeyPaths paths_ = ControlKeyPaths::forApp("Ovrella Terminator Test");
  const std::string eventName_ = "sync agent terminator test " + std::to_string(::getpid());
  std::shared_ptr<RecordingScheduler> scheduler_ = std::make_shared<RecordingScheduler>();
};

TEST_F(SyncAgentTerminatorTest, AReadyAgentGetsTheTerminateCommandAndEndsThenTheTaskIsStopped) {
  std::optional<int> exitCode;
  SyncAgentServer::Options options;
  options.exit = [&exitCode](int code) { exitCode = code; };
  SyncAgentServer server(std::make_shared<KeyTreeControlKeys>(paths_), std::make_shared<NamedReadySignal>(eventName_),
                         {}, options);
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(hostlink::Event::create(eventName_).waitSync(0));

  // The server shares this thread's event loop, so it takes the command and calls exit while
  // runTask waits for terminate() to finish.
  test::runTask(terminator(true)->terminate());

  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(sequenceNumber(), 1u);
  EXPECT_FALSE(hostlink::Event::create(eventName_).waitSync(0)) << "the ready event is reset after the grace time";
  // Comparing whole vectors fixes the order as well: stop comes before enable, and no further call
  // may appear.
  EXPECT_EQ(scheduler_->calls, (std::vector<std::string>{"stop Halvex AG/Ovrella Test (host,user)",
                                                         "enable Halvex AG/Ovrella Test (host,user) on"}));
}

TEST_F(SyncAgentTerminatorTest, WithoutARunningAgentOnlyTheTaskIsStoppedAndFollowsTheSetting) {
  test::runTask(terminator(false)->terminate());
  EXPECT_FALSE(sequenceNumber().has_value()) << "no command is written for an agent that is not there";
  EXPECT_EQ(scheduler_->calls, (std::vector<std::string>{"stop Halvex AG/Ovrella Test (host,user)",
                                                         "enable Halvex AG/Ovrella Test (host,user) off"}));
}

}  // namespace
}  // namespace halvex::sync_agent
