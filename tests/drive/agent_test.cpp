#include <csignal>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

// The program waits 3 s for its agent's answer here, not 60 s.
class AgentRoad : public DriveRoad {
protected:
  std::optional<int> agentAnswerWithinMs() const override { return 3000; }

  int linesWith(const std::string& text) const {
    const std::string log = program->logText();
    int count = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
  }
};

// The background agent ends without a word (killed by its pid, its ready event left set), then
// the user signs in: the sign-in works, the agent's silence is a logged failure of the sign-in's
// upload scheduling, the window stays the program's, and a new agent takes the job.
TEST_P(AgentRoad, SignInWithTheAgentStopped) {
  acceptLicenceAgreement();
  openTab("Settings");
  if (!user->waitUntil([this] { return program->agentProcess().has_value(); }, 60s)) user->stop("no background agent runs");
  const pid_t agent = *program->agentProcess();
  ::kill(agent, SIGKILL);
  if (!user->waitUntil([this] { return !program->agentProcess().has_value(); }, 10s)) user->stop("the agent did not end");

  signIn();
  user->expectUnclipped(user->scrollTo("You are logged in as:"));
  const std::string failure = "Error scheduling a upload background job: ";
  if (!user->waitUntil([&] { return linesWith(failure) > 0; }, 30s)) user->stop("the silent agent was not logged");
  EXPECT_NE(program->logText().find("Timeout while waiting for response #"), std::string::npos);
  EXPECT_FALSE(user->find("Something went wrong").has_value()) << "the error screen took the window";
  user->snap("signed_in_agent_silent");

  // A new agent in the silent one's place, given the job.
  if (!user->waitUntil([&] { return linesWith("Background agent started again.") > 0; }, 60s))
    user->stop("no new agent was started");
  ASSERT_TRUE(program->agentProcess().has_value());
  EXPECT_NE(*program->agentProcess(), agent);

  // Still the program's window: another tab and back, sign out and in, and the new agent answers.
  openTab("Home");
  openTab("Settings");
  user->click(user->scrollTo("Log out"));
  if (!user->waitUntil([this] { return user->find("Log in / Sign up").has_value(); }, 20s))
    user->stop("still signed in after \"Log out\"");
  const int scheduled = linesWith(" scheduled.");
  signIn();
  if (!user->waitUntil([&] { return linesWith(" scheduled.") > scheduled; }, 30s))
    user->stop("the new agent did not take the sign-in's job");
  EXPECT_EQ(linesWith(failure), 1) << "only the silent agent failed";
  EXPECT_FALSE(user->find("Something went wrong").has_value());
  user->snap("signed_in_again");
}

DRIVE_AT_EVERY_SIZE(AgentRoad);

}  // namespace
}  // namespace halvex::drive
