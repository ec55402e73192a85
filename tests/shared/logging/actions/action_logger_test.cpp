/*
 * Checks the buffer that collects log events while actions run and hands them out when an action
 * ends. Several actions can share the buffer; each gets the events since its own start, and the
 * buffer empties when the last one ends. The state is static but separate for each worker, so the
 * fixture ends leftover actions before each test.
 */
#include "shared/logging/actions/action_logger.h"

#include <gtest/gtest.h>

#include "shared/async/worker.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_factory_instance.h"
#include "support/event_loop.h"

namespace halvex::logging {
namespace {

// Renders the templates, so that the checks see the text with its placeholders filled in.
std::vector<std::string> messages(const std::vector<LogEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.messageTemplate->render());
  return out;
}

class ActionLoggerTest : public ::testing::Test {
protected:
  // Each test starts with no running action.
  void SetUp() override { ActionLogger::failAll(); }
  // Goes by another name than ActionLogger, which shows that events of ordinary loggers reach the
  // buffer.
  LoggerPtr logger = LoggerFactoryInstance::getLoggerByName("Flow");
};

TEST_F(ActionLoggerTest, BuffersInfoAndAboveBetweenTheBanners) {
  // No action is running yet, so this line is missing from the expected list.
  logger->info("before the action");
  ActionLogger::started(LoggedAction::readFlow, "Read");
  logger->debug("debug is not kept");
  logger->info("read {Count} points", {"3"});
  // A step is kept as a banner of its own, with shorter dashes than start and end.
  ActionLogger::step("Reading values");
  logger->warning("slow device");
  logger->error("retry");
  auto events = ActionLogger::completed(LoggedAction::readFlow, "Read");
  EXPECT_EQ(messages(events),
            (std::vector<std::string>{"---------- Started Read ----------", "read 3 points", "----- Reading values -----",
                                      "slow device", "retry", "---------- Completed Read ----------"}));
  // Banners are ordinary log events, written at info level under the name of the action logger.
  EXPECT_EQ(events.front().loggerName, "ActionLogger");
  EXPECT_EQ(events.front().level, LogLevel::info);
  EXPECT_TRUE(ActionLogger::completed(LoggedAction::readFlow, "Read").empty()) << "the buffer emptied";
}

TEST_F(ActionLoggerTest, OverlappingActionsShareTheBufferUntilTheLastEnds) {
  ActionLogger::started(LoggedAction::workflow, "A");
  logger->info("a1");
  ActionLogger::started(LoggedAction::writeFlow, "B");
  // The second start adds its banner but no second run: a single cancelled() below ends the
  // action.
  ActionLogger::started(LoggedAction::writeFlow, "B again");  // a running action keeps its start
  logger->info("b1");
  // Starts at B's own banner, so a1 is left out although it is in the same buffer.
  auto b = ActionLogger::cancelled(LoggedAction::writeFlow, "B");
  EXPECT_EQ(messages(b), (std::vector<std::string>{"---------- Started B ----------", "---------- Started B again ----------",
                                                   "b1", "---------- Cancelled B ----------"}));
  logger->info("a2");
  auto a = ActionLogger::completed(LoggedAction::workflow, "A");
  // The eight are Started A, a1, Started B, Started B again, b1, Cancelled B, a2 and Completed A.
  // B's end removed nothing, because A was still running.
  EXPECT_EQ(a.size(), 8u);
  EXPECT_EQ(messages(a).front(), "---------- Started A ----------");
  EXPECT_EQ(messages(a)[5], "---------- Cancelled B ----------");
  EXPECT_EQ(messages(a).back(), "---------- Completed A ----------");

  ActionLogger::started(LoggedAction::workflow, "C");
  EXPECT_EQ(ActionLogger::completed(LoggedAction::workflow, "C").size(), 2u) << "nothing of A and B left";
}

TEST_F(ActionLoggerTest, CompletingAnActionThatNeverStartedReturnsNothingButStillLogsItsBanner) {
  ActionLogger::started(LoggedAction::appInitialization, "App Initialization");
  // The returned list is empty, but the banner is logged all the same and lands in the buffer of
  // the action still running.
  EXPECT_TRUE(ActionLogger::completed(LoggedAction::readFlow, "Never").empty());
  auto events = ActionLogger::completed(LoggedAction::appInitialization, "App Initialization");
  EXPECT_EQ(messages(events), (std::vector<std::string>{"---------- Started App Initialization ----------",
                                                        "---------- Completed Never ----------",
                                                        "---------- Completed App Initialization ----------"}));
}

TEST_F(ActionLoggerTest, FailAllEndsEveryActionWithItsBanner) {
  ActionLogger::started(LoggedAction::workflow, "A");
  ActionLogger::started(LoggedAction::readFlow, "B");
  logger->critical("crash");
  // One common banner closes all running actions, in place of one for each.
  auto events = ActionLogger::failAll();
  EXPECT_EQ(messages(events),
            (std::vector<std::string>{"---------- Started A ----------", "---------- Started B ----------", "crash",
                                      "---------- All actions cancelled: An unhandled error has occurred ----------"}));
  // This call logs a banner too, but with no action running it is not kept, which the next check
  // confirms.
  EXPECT_TRUE(ActionLogger::completed(LoggedAction::workflow, "A").empty());
  EXPECT_TRUE(ActionLogger::failAll().empty()) << "nothing buffered while no action runs";
}

TEST_F(ActionLoggerTest, EventsOfAnotherWorkerStayOutOfThisWorkersBuffer) {
  // Waits for the logger context's asynchronous initialization before a second worker begins to
  // log.
  halvex::test::runTask([]() -> QCoro::Task<void> { co_await LoggerContextInstance::asyncInitializationDone(); }());
  ActionLogger::started(LoggedAction::workflow, "A");
  ReceivePort done;
  auto reply = done.sendPort();
  auto worker = Worker::spawn("other", [reply] {
    // Uses the same action as the outer worker on purpose: with shared state the two runs would
    // mix and both counts would be off.
    ActionLogger::started(LoggedAction::workflow, "Other");
    LoggerFactoryInstance::getLoggerByName("Other")->info("on the other worker");
    // size() yields a size_t, and the any_cast on the receiving side needs exactly that type.
    reply.send(ActionLogger::completed(LoggedAction::workflow, "Other").size());
  });
  auto otherCount = halvex::test::runTask([](ReceivePort& port) -> QCoro::Task<size_t> {
    co_return std::any_cast<size_t>(co_await port.next());
  }(done));
  // Two banners and one message; the outer action below has only its own two banners.
  EXPECT_EQ(otherCount, 3u);
  EXPECT_EQ(ActionLogger::completed(LoggedAction::workflow, "A").size(), 2u);
}

}  // namespace
}  // namespace halvex::logging
