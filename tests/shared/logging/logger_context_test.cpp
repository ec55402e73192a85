/*
 * Exercises the logging context together with its dispatcher worker and loggers on other workers.
 * A context opens a channel under a port name; until its worker is up, events are dispatched on
 * the calling thread, afterwards they are sent to the worker. Other workers run an initializer
 * that carries the port name, and their loggers reach the same dispatcher through it. As delivery
 * is then asynchronous, tests typically wait for initialization, log, and process events until the
 * sink holds the expected message. The process-wide context has tests of its own towards the end.
 */
#include "shared/logging/logger_context.h"

#include <gtest/gtest.h>

#include "capturing_appender.h"
#include "shared/async/worker.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"
#include "shared/logging/logger_impl.h"
#include "support/event_loop.h"

namespace halvex::logging {
namespace {
using test::CapturedLines;
using test::CapturingAppenderFactory;

// A context whose only rule goes to a capturing appender.
struct CapturingContext {
  std::shared_ptr<CapturedLines> sink = std::make_shared<CapturedLines>();
  std::string portName;
  std::shared_ptr<LoggerContext> context;

  // By default each instance gets a new port name, so contexts of different tests do not meet;
  // passing a name lets a test open two contexts under the same one.
  explicit CapturingContext(std::string port = test::uniquePortName("context")) : portName(std::move(port)) {
    AppenderLocator locator;
    locator.registerAppenderFactory("Capture", std::make_shared<CapturingAppenderFactory>(sink));
    context = LoggerContext::open(portName, LoggerConfiguration(LogLevel::debug, {Rule("Capture")}), locator);
  }
  // Also runs after a test has closed the context itself, so close() has to bear a second call.
  ~CapturingContext() { context->close(); }
  LoggerPtr logger(const std::string& name) const { return std::make_shared<LoggerImpl>(name, context->channel()); }
  void waitReady() const { halvex::test::runTask(awaitReady(context)); }
  // Takes the pointer by value: the coroutine keeps its own copy, so the context stays alive while
  // this is suspended.
  static QCoro::Task<void> awaitReady(std::shared_ptr<LoggerContext> c) { co_await c->asyncInitializationDone(); }
  bool waitFor(const std::string& message) const {
    return halvex::test::processEventsUntil([&] { return sink->containsMessage(message); });
  }
};

TEST(LoggerContextTest, DispatchesOnTheCallingWorkerUntilTheDispatcherWorkerIsUp) {
  CapturingContext c;
  c.logger("Early")->info("before {State}", {"ready"});
  ASSERT_FALSE(c.context->channel()->isWorkerChannelOpen());
  // Read without processing events first, so the entry is there only if info() dispatched it
  // before returning.
  auto early = c.sink->entryWithMessage("before ready");
  ASSERT_TRUE(early.has_value()) << "dispatched at once, not awaited";
  EXPECT_EQ(early->thread, std::this_thread::get_id());

  c.waitReady();
  c.logger("Late")->info("after");
  ASSERT_TRUE(c.waitFor("after"));
  EXPECT_NE(c.sink->entryWithMessage("after")->thread, std::this_thread::get_id());
}

TEST(LoggerContextTest, EventsKeepTheirOrderAcrossTheWorker) {
  CapturingContext c;
  c.waitReady();
  auto logger = c.logger("Order");
  for (int i = 0; i < 200; ++i) logger->info("{Index}", {std::to_string(i)});
  ASSERT_TRUE(c.waitFor("199"));
  std::vector<std::string> numbered;
  // The sink may hold messages other than the numbered ones, so those not starting with a digit
  // are left out of the order check.
  for (const auto& m : c.sink->messages())
    if (!m.empty() && std::isdigit(static_cast<unsigned char>(m[0]))) numbered.push_back(m);
  ASSERT_EQ(numbered.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(numbered[i], std::to_string(i));
}

TEST(LoggerContextTest, AddingARuleTwiceKeepsOneAndRemovingByAppenderDropsIt) {
  CapturingContext c;
  c.context->addRule(Rule(LogAppenderName::fileMainApp));
  c.context->addRule(Rule(LogAppenderName::fileMainApp));
  EXPECT_EQ(c.context->configuration().rules().size(), 2u);  // Capture and File
  c.context->removeRulesByAppender(LogAppenderName::fileMainApp);
  EXPECT_EQ(c.context->configuration(), LoggerConfiguration(LogLevel::debug, {Rule("Capture")}));
}

TEST(LoggerContextTest, ConfigurationChangedBeforeTheWorkerIsUpReachesTheWorker) {
  CapturingContext c;
  c.context->configure(LoggerConfiguration(LogLevel::warning, {Rule("Capture")}));
  c.waitReady();
  auto logger = c.logger("Level");
  logger->info("filtered");
  logger->warning("kept");
  // Since events keep their order, "filtered" would have arrived before "kept"; waiting for "kept"
  // gives the absence check below its meaning.
  ASSERT_TRUE(c.waitFor("kept"));
  EXPECT_FALSE(c.sink->containsMessage("filtered"));
}

TEST(LoggerContextTest, FactoryRegisteredLaterReachesTheWorkerWithTheNextRule) {
  CapturingContext c;
  c.waitReady();
  auto second = std::make_shared<CapturedLines>();
  c.context->registerAppenderFactory("Second", std::make_shared<CapturingAppenderFactory>(second));
  // The worker was already up when the factory was registered, so this rule has to bring the
  // factory along for the worker to create "Second".
  c.context->addRule(Rule("Second"));
  c.logger("X")->info("to both");
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return second->containsMessage("to both"); }));
  EXPECT_TRUE(c.waitFor("to both"));
}

TEST(LoggerContextTest, AfterCloseEventsAreDropped) {
  CapturingContext c;
  c.waitReady();
  auto logger = c.logger("Closing");
  logger->info("last words");
  c.context->close();  // waits for the worker to write what it was sent
  EXPECT_TRUE(c.sink->containsMessage("last words"));
  logger->info("too late");
  // Gives an event that was delivered after all the chance to arrive before its absence is
  // checked.
  halvex::test::drainEvents();
  EXPECT_FALSE(c.sink->containsMessage("too late"));
}

TEST(LoggerContextTest, AnAppenderFailureOnTheWorkerIsReportedOnTheMainWorkerAndLoggingGoesOn) {
  struct ThrowingAppender final : LogAppender {
    QCoro::Task<void> writeToTarget(std::string, const LogEvent& event) override {
      // Just the exact text "boom" throws, so neither the failure report nor "still logging" can
      // set off another failure here.
      if (event.messageTemplate->render() == "boom") throw std::runtime_error("disk on fire");
      co_return;
    }
  };
  struct ThrowingFactory final : AppenderFactory {
    std::shared_ptr<LogAppender> create() const override { return std::make_shared<ThrowingAppender>(); }
  };
  CapturingContext c;
  c.context->registerAppenderFactory("Throwing", std::make_shared<ThrowingFactory>());
  c.context->addRule(Rule("Throwing"));
  c.waitReady();
  c.logger("Worker")->info("boom");
  c.logger("Worker")->info("still logging");
  // The whole message is compared, so it must end right after the line break, with no trace text
  // behind it.
  const std::string report = "Log event channel worker failed: disk on fire, stacktrace:\n";
  ASSERT_TRUE(c.waitFor(report));
  EXPECT_EQ(c.sink->entryWithMessage(report)->thread, std::this_thread::get_id());
  EXPECT_TRUE(c.waitFor("still logging"));
}

// Runs fn on a fresh worker and waits for its answer.
std::string onWorker(std::function<std::string()> fn) {
  ReceivePort answers;
  auto reply = answers.sendPort();
  auto worker = Worker::spawn("test-worker", [fn, reply] {
    std::string answer;
    // A reply has to be sent on failure too, or the wait below would have nothing to end it. The
    // exception comes back as "threw: " plus its text, so a test can check it like any other
    // answer.
    try {
      answer = fn();
    } catch (const std::exception& e) {
      answer = std::string("threw: ") + e.what();
    }
    reply.send(answer);
  });
  struct Await {
    // The port is held by reference and must outlive the wait; it does, because runTask returns
    // after the answer is in. The cast needs the exact type that was sent, here std::string.
    static QCoro::Task<std::string> next(ReceivePort& port) { co_return std::any_cast<std::string>(co_await port.next()); }
  };
  return halvex::test::runTask(Await::next(answers));
}

TEST(LoggerContextTest, LoggerOnAnotherWorkerReachesTheDispatcherThroughItsPortName) {
  CapturingContext c;
  c.waitReady();
  auto initializer = WorkerLoggerInitializer{c.portName};
  auto answer = onWorker([initializer] {
    initializer.run();
    LoggerFactoryInstance::getLoggerByName("OnWorker")->warning("from {Where}", {"the worker"});
    return std::string("sent");
  });
  EXPECT_EQ(answer, "sent");
  ASSERT_TRUE(c.waitFor("from the worker"));
  EXPECT_NE(c.sink->lines().back().find(" : WARNING : OnWorker : from the worker"), std::string::npos);
}

TEST(LoggerContextTest, WorkerWithoutARegisteredPortFailsWithAStateError) {
  // No context was opened under this new name, so the attempt to log throws on the worker; the
  // answer "logged" would mean the event was lost silently.
  auto initializer = WorkerLoggerInitializer{test::uniquePortName("nobody")};
  auto answer = onWorker([initializer] {
    initializer.run();
    LoggerFactoryInstance::getLoggerByName("Lost")->info("nowhere");
    return std::string("logged");
  });
  EXPECT_EQ(answer, "threw: LoggerFactoryInstance not initialized");
}

TEST(LoggerContextTest, SecondContextUnderATakenNameReusesTheFirstPort) {
  CapturingContext first;
  first.waitReady();
  CapturingContext second(first.portName);
  second.waitReady();
  const std::string reuse = "Port with name " + first.portName + " had already been registered. Reusing existing port.";
  // The notice goes to the second context's own sink, while the name still leads to the first: a
  // worker initialized with it logs there.
  ASSERT_TRUE(second.waitFor(reuse));
  EXPECT_FALSE(first.sink->containsMessage(reuse));

  auto initializer = WorkerLoggerInitializer{first.portName};
  onWorker([initializer] {
    initializer.run();
    LoggerFactoryInstance::getLoggerByName("W")->info("which one");
    return std::string();
  });
  ASSERT_TRUE(first.waitFor("which one"));
  EXPECT_FALSE(second.sink->containsMessage("which one"));
}

TEST(LoggerContextInstanceTest, OnlyTheMainWorkerMayCreateTheContext) {
  auto answer = onWorker([] {
    LoggerContextInstance::get();
    return std::string("created");
  });
  EXPECT_EQ(answer, "threw: LoggerContext must be initialized from the main worker");
}

TEST(LoggerContextInstanceTest, InitializerCarriesTheCallersPortName) {
  const auto before = LoggerContextInstance::channelPortName();
  EXPECT_EQ(before, "corvan::logging::channel::app");
  LoggerContextInstance::setChannelPortName("corvan::logging::channel::agent");
  auto initializer = LoggerContextInstance::getWorkerLoggerInitializer();
  // Restored before the worker starts, which proves that the initializer took the name when it was
  // made. The worker first sees the default name and, after run(), the carried one; the calling
  // worker is back on the default for later tests.
  LoggerContextInstance::setChannelPortName(before);
  auto seen = onWorker([initializer] {
    auto defaultName = LoggerContextInstance::channelPortName();
    initializer.run();
    return defaultName + " -> " + LoggerContextInstance::channelPortName();
  });
  EXPECT_EQ(seen, "corvan::logging::channel::app -> corvan::logging::channel::agent");
}

}  // namespace
}  // namespace halvex::logging

namespace halvex::logging {
namespace {

TEST(LoggerContextInstanceTest, MainAndOtherWorkersReachTheProcessContext) {
  auto context = LoggerContextInstance::get();
  EXPECT_EQ(LoggerContextInstance::get(), context);
  halvex::test::runTask(CapturingContext::awaitReady(context));
  auto sink = std::make_shared<CapturedLines>();
  // The factory shares ownership of the sink, so appenders of the process-wide context can still
  // write to it after this test has returned.
  context->registerAppenderFactory("Capture", std::make_shared<CapturingAppenderFactory>(sink));
  context->addRule(Rule("Capture"));

  LoggerFactoryInstance::getLoggerByName("main")->info("from main");
  auto initializer = LoggerContextInstance::getWorkerLoggerInitializer();
  EXPECT_EQ(initializer.channelPortName, context->portName());
  onWorker([initializer] {
    initializer.run();
    LoggerFactoryInstance::getLogger<WorkerLoggerInitializer>()->info("from a worker");
    return std::string();
  });
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return sink->containsMessage("from a worker"); }));
  EXPECT_TRUE(sink->containsMessage("from main"));
  // The logger name comes from the type given to getLogger, without its namespace.
  auto line = sink->entryWithMessage("from a worker")->line;
  EXPECT_NE(line.find(" : INFO : WorkerLoggerInitializer : from a worker"), std::string::npos) << line;
}

}  // namespace
}  // namespace halvex::logging
