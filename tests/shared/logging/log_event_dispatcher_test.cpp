/*
 * Exercises the logger configuration, the dispatcher and the appender locator without a dispatcher
 * worker. Events go one at a time through the dispatcher, which filters them by the configured
 * minimum level and passes them to the appender named by each rule. The locator supplies appenders
 * by name from registered factories, which mostly write to in-memory sinks that are read once the
 * dispatch has finished. Further tests pin down how rules are replaced and removed, and when
 * appender instances are reused.
 */
#include "shared/logging/log_event_dispatcher.h"

#include <gtest/gtest.h>

#include "capturing_appender.h"
#include "support/event_loop.h"

namespace halvex::logging {
namespace {
using test::CapturedLines;
using test::CapturingAppenderFactory;

LogEvent eventAt(LogLevel level, std::string message) { return LogEvent::internal(level, "Test", std::move(message)); }

// Two sinks behind the names "A" and "B". Each call of locator() builds new factories, but they
// share these sinks, so an appender created from any of them writes to the same place.
struct Appenders {
  std::shared_ptr<CapturedLines> a = std::make_shared<CapturedLines>();
  std::shared_ptr<CapturedLines> b = std::make_shared<CapturedLines>();
  AppenderLocator locator() const {
    AppenderLocator l;
    l.registerAppenderFactory("A", std::make_shared<CapturingAppenderFactory>(a));
    l.registerAppenderFactory("B", std::make_shared<CapturingAppenderFactory>(b));
    return l;
  }
};

void dispatchAll(const std::shared_ptr<LogEventDispatcher>& dispatcher, const std::vector<LogEvent>& events) {
  // Each dispatch runs to its end before the next begins, so the order in the sinks follows the
  // order of events.
  for (const auto& e : events) halvex::test::runTask(LogEventDispatcher::dispatch(dispatcher, e));
}

TEST(LoggerConfigurationTest, BasicConfigurationByBuildKind) {
  struct Case {
    env::AppKind kind;
    LogLevel minLevel;
    std::vector<std::string> rules;
  };
  for (const auto& c : {Case{env::AppKind::release, LogLevel::info, {}}, Case{env::AppKind::preview, LogLevel::debug, {}},
                        Case{env::AppKind::dev, LogLevel::debug, {"Console"}}}) {
    auto config = LoggerConfiguration::basic(c.kind);
    EXPECT_EQ(config.minLevel(), c.minLevel) << env::appKindName(c.kind);
    std::vector<std::string> rules;
    for (const auto& r : config.rules()) rules.push_back(r.appender);
    EXPECT_EQ(rules, c.rules) << env::appKindName(c.kind);
  }
}

TEST(LoggerConfigurationTest, OneRulePerAppenderAndRemovalByName) {
  auto config = LoggerConfiguration(LogLevel::info).withRule(Rule(LogAppenderName::fileMainApp));
  // The second file rule does not add a third entry: the list stays File, Console, with File in
  // first place.
  config = config.withRule(Rule(LogAppenderName::console)).withRule(Rule(LogAppenderName::fileMainApp));
  ASSERT_EQ(config.rules().size(), 2u);
  EXPECT_EQ(config.rules()[0].appender, "File");
  EXPECT_EQ(config.rules()[1].appender, "Console");
  auto removed = config.withoutRulesFor(appenderNameText(LogAppenderName::fileMainApp));
  EXPECT_EQ(removed, LoggerConfiguration(LogLevel::info, {Rule("Console")}));
  EXPECT_NE(removed, config);
}

TEST(LogEventDispatcherTest, MinimumLevelAppliesToEveryRule) {
  Appenders appenders;
  std::vector<LogEvent> events = {eventAt(LogLevel::debug, "d"), eventAt(LogLevel::info, "i"),
                                  eventAt(LogLevel::critical, "c")};
  // The release configuration starts at info with no rules of its own, so "d" is dropped for both
  // appenders while "i" and "c" pass.
  dispatchAll(std::make_shared<LogEventDispatcher>(
                  appenders.locator(), LoggerConfiguration::basic(env::AppKind::release).withRule(Rule("A")).withRule(Rule("B"))),
              events);
  EXPECT_EQ(appenders.a->messages(), (std::vector<std::string>{"i", "c"}));
  EXPECT_EQ(appenders.b->messages(), (std::vector<std::string>{"i", "c"}));
}

TEST(LogEventDispatcherTest, DevConfigurationSendsEveryEventToTheConsole) {
  ::testing::internal::CaptureStdout();
  halvex::test::runTask(LogEventDispatcher::dispatch(
      std::make_shared<LogEventDispatcher>(AppenderLocator::withConsole(), LoggerConfiguration::basic(env::AppKind::dev)),
      eventAt(LogLevel::debug, "to the console")));
  auto out = ::testing::internal::GetCapturedStdout();
  // The text is searched for, not compared whole, because the line begins with a time the test
  // does not set.
  EXPECT_NE(out.find(" : DEBUG : Test : to the console\n"), std::string::npos) << out;
}

TEST(LogEventDispatcherTest, UnregisteredAppenderIsReportedToTheOthersWhichStillGetTheEvent) {
  Appenders appenders;
  auto config = LoggerConfiguration(LogLevel::debug, {Rule("A"), Rule("Missing"), Rule("B")});
  dispatchAll(std::make_shared<LogEventDispatcher>(appenders.locator(), config), {eventAt(LogLevel::info, "hello")});
  const std::string report = "Configured appender name \"Missing\" was not registered in appender locator.";
  // Rules are served in order: A gets "hello", then the missing name produces the report, which
  // reaches A and B before B's own turn. Hence B sees the report first.
  EXPECT_EQ(appenders.a->messages(), (std::vector<std::string>{"hello", report}));
  EXPECT_EQ(appenders.b->messages(), (std::vector<std::string>{report, "hello"}));
  auto line = appenders.b->lines().front();
  EXPECT_NE(line.find(" : ERROR : LogEventDispatcher : " + report), std::string::npos) << line;
}

TEST(LogEventDispatcherTest, CloneStartsWithNewAppenderInstances) {
  int created = 0;
  struct CountingFactory : AppenderFactory {
    // A local struct cannot use the enclosing function's variable, so the counter is reached by
    // pointer, which must be set before the first dispatch.
    int* created;
    std::shared_ptr<CapturedLines> sink = std::make_shared<CapturedLines>();
    std::shared_ptr<LogAppender> create() const override {
      ++*created;
      return std::make_shared<test::CapturingAppender>(sink);
    }
  };
  auto factory = std::make_shared<CountingFactory>();
  factory->created = &created;
  AppenderLocator locator;
  locator.registerAppenderFactory("A", factory);
  auto dispatcher = std::make_shared<LogEventDispatcher>(locator, LoggerConfiguration(LogLevel::debug, {Rule("A")}));
  dispatchAll(dispatcher, {eventAt(LogLevel::info, "1"), eventAt(LogLevel::info, "2")});
  EXPECT_EQ(created, 1);
  // The clone creates its own appender, raising the count to 2, yet the sink belongs to the
  // factory and so holds all three messages.
  dispatchAll(dispatcher->clone(), {eventAt(LogLevel::info, "3")});
  EXPECT_EQ(created, 2);
  EXPECT_EQ(factory->sink->messages().size(), 3u);
}

TEST(AppenderLocatorTest, InstanceStaysWhenTheFactoryIsReplaced) {
  auto first = std::make_shared<CapturedLines>();
  auto second = std::make_shared<CapturedLines>();
  AppenderLocator locator;
  EXPECT_EQ(locator.get("A"), nullptr);
  locator.registerAppenderFactory("A", std::make_shared<CapturingAppenderFactory>(first));
  auto instance = locator.get("A");
  locator.registerAppenderFactory("A", std::make_shared<CapturingAppenderFactory>(second));
  EXPECT_EQ(locator.get("A"), instance);
  // The locator keeps the instance it already handed out; the fresh copy builds one from the
  // latest factory, so the event lands in the second sink.
  halvex::test::runTask(locator.freshCopy().get("A")->append(eventAt(LogLevel::info, "new")));
  EXPECT_EQ(second->messages(), std::vector<std::string>{"new"});
}

}  // namespace
}  // namespace halvex::logging
