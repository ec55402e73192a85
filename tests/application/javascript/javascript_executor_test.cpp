/*
 * Exercises the rule executor against a real engine: conversion of values in both directions,
 * rejected names and types, logging, resource limits and the caching wrapper. A context carries
 * globals and device variables, and a rule either returns a value or leaves its result in the
 * device variables. One executor keeps its engine between runs, so global script state survives
 * from one rule to the next, and several tests use that to see whether an earlier rule ran.
 * Failing rules come back as failed results with a log entry, while an unsupported value type
 * throws.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "application/javascript/javascript_executor.h"
#include "shared/exceptions/state_error.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using namespace std::chrono_literals;
using logging::LogLevel;

// Globals and device variables stay in separate sets, because a side-effect run hands back just
// the device ones.
JavascriptContext contextOf(JavascriptVariableSet devicePropertyVariables, GlobalJsVariables globals = {}) {
  return JavascriptContext(globals.asSet(), std::move(devicePropertyVariables));
}

class JavaScriptExecutorTest : public ::testing::Test {
protected:
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>("JavaScriptExecutor");
  // Time enough for the memory-limit cases to reach 8 MiB on a loaded machine.
  JavaScriptLimits limits{8 * 1024 * 1024, 1000ms};
  // Must stay declared after limits and logger, since its initializer reads both.
  JavaScriptExecutor executor{limits, logger};
};

TEST_F(JavaScriptExecutorTest, ReturnsTheRuleValueConvertedFromTheEngine) {
  struct Case {
    std::string code;
    std::optional<ScriptValue> expected;
  };
  // With Temperature = 21, doubling gives the integer 42 and dividing by 4 gives the double 5.25.
  // A top-level null and a missing return both become nullopt, whereas a null inside a list stays
  // as an empty element.
  const std::vector<Case> cases = {
      {"return Temperature * 2;", ScriptValue(int64_t{42})},
      {"return Temperature / 4;", ScriptValue(5.25)},
      {"return Mode + '-x';", ScriptValue("eco-x")},
      {"return IS_DEVICE_POWERED && !IS_DEBUG_MODE_ACTIVE;", ScriptValue(true)},
      {"return [Temperature, Mode, null];", ScriptValue(ScriptValue::List{int64_t{21}, "eco", {}})},
      {"return {a: 1, b: [true]};", ScriptValue(ScriptValue::Map{{"a", int64_t{1}}, {"b", ScriptValue::List{true}}})},
      {"return null;", std::nullopt},
      {"var unused = 1;", std::nullopt},
  };
  GlobalJsVariables globals;
  // The debug flag is left at its default, which the power rule below needs to be false.
  globals.isDevicePowered = true;
  auto context = contextOf({{"Temperature", int64_t{21}}, {"Mode", "eco"}}, globals);
  for (const auto& c : cases) {
    auto result = executor.execute({c.code}, context);
    ASSERT_TRUE(result.isSuccess()) << c.code;
    EXPECT_EQ(result.value(), c.expected) << c.code;
  }
}

// Values reach the engine as values: text that would end a string literal and run code stays text.
TEST_F(JavaScriptExecutorTest, ValuesReachTheRuleAsValuesNeverAsScriptText) {
  // The texts try to end a double-quoted literal, a single-quoted call and a template, and one
  // holds U+2028, which JavaScript treats as a line terminator.
  const std::vector<std::string> texts = {
      "say \"hi\"\nthen </script> \\ done",
      "\"; globalThis.hacked = 1; \"",
      "'); globalThis.hacked = 1; ('",
      "line\u2028separator",
      "${globalThis.hacked = 1}",
  };
  // Each text goes in twice, as the global DISPLAY_VALUE and as the device variable Mode, so both
  // injection paths are covered.
  for (const auto& text : texts) {
    GlobalJsVariables globals;
    globals.displayValue = ScriptValue(text);
    auto context = contextOf({{"Real", 2.0}, {"Nothing", ScriptValue()}, {"Mode", text}}, globals);
    EXPECT_EQ(executor.execute({"return DISPLAY_VALUE;"}, context).value(), ScriptValue(text)) << text;
    EXPECT_EQ(executor.execute({"return Mode;"}, context).value(), ScriptValue(text)) << text;
    // An empty value must arrive as null, not undefined, and 2.0 equals 2 because script numbers
    // share one type.
    EXPECT_EQ(executor.execute({"return Nothing === null && Real === 2;"}, context).value(), ScriptValue(true));
    EXPECT_EQ(executor.execute({"return typeof globalThis.hacked;"}, context).value(), ScriptValue("undefined")) << text;
  }
}

// A variable name is a property name, never script text: one that is no identifier fails the rule
// without running anything.
TEST_F(JavaScriptExecutorTest, VariableNamesThatAreNoIdentifiersFailTheRule) {
  for (const std::string name : {"a; globalThis.hacked = 1; b", "Flow-Rate", "1st", "", "x y"}) {
    // The body would set hacked to 2 if it ran. The check after the loop uses the same engine, so
    // it would find that trace from any of the names.
    auto context = contextOf({{name, int64_t{1}}});
    EXPECT_FALSE(executor.execute({"globalThis.hacked = 2; return 1;"}, context).isSuccess()) << name;
    EXPECT_FALSE(executor.executeWithSideEffects({"return 1;"}, context).isSuccess()) << name;
  }
  // Letters, digits, an underscore and a dollar sign are accepted as long as the name does not
  // start with a digit, as "1st" does.
  auto fine = contextOf({{"_Valid$Name9", int64_t{5}}});
  EXPECT_EQ(executor.execute({"return typeof globalThis.hacked;"}, fine).value(), ScriptValue("undefined"));
  EXPECT_EQ(executor.execute({"return _Valid$Name9;"}, fine).value(), ScriptValue(int64_t{5}));
  EXPECT_NE(logger->texts(LogLevel::error).front().find("invalid variable name"), std::string::npos);
}

TEST_F(JavaScriptExecutorTest, ListValuesCannotBeInjected) {
  auto context = contextOf({{"Curve", ScriptValue::List{int64_t{1}}}});
  try {
    // A rule may return a list, but one cannot be injected. This is a caller's mistake, so it is
    // thrown as ArgumentError, after one warning, and not returned as a failed result.
    executor.execute({"return 1;"}, context);
    FAIL() << "expected an argument error";
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Unsupported value type class List with value [1] of variable Curve");
  }
  ASSERT_EQ(logger->texts(LogLevel::warning).size(), 1u);
}

TEST_F(JavaScriptExecutorTest, SideEffectsReturnEveryDevicePropertyVariableAfterTheRun) {
  GlobalJsVariables globals;
  globals.displayValue = ScriptValue("30");
  auto context = contextOf({{"Setpoint", int64_t{20}}, {"Mode", "eco"}}, globals);
  // Number("30") + 0.5 gives 30.5. Mode comes back although the rule never touches it, and
  // DISPLAY_VALUE does not, being a global.
  auto result = executor.executeWithSideEffects({"Setpoint = Number(DISPLAY_VALUE) + 0.5;"}, context);
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(*result.value(), (JavascriptVariableSet{{"Setpoint", 30.5}, {"Mode", "eco"}}));
}

// A failed rule names the rule and its variables; the values (user identity, device secrets) never
// reach the log, which goes to the cloud log search.
TEST_F(JavaScriptExecutorTest, FailureLogsRuleAndVariableNamesButNoValues) {
  GlobalJsVariables globals;
  globals.halvexIdEmail = "jane.doe@example.com";
  globals.halvexUserId = "user-7781";
  auto context = contextOf({{"NfcSecurityIdentificationCode", "SECRET-4711"}}, globals);
  // The rule puts the values into the exception text itself, so logging the engine's message as it
  // stands would leak them. The log may keep the error's type name and the source of the rule.
  const std::string code = "throw new TypeError(NfcSecurityIdentificationCode + HALVEX_ID_EMAIL);";

  EXPECT_FALSE(executor.execute({code}, context).isSuccess());
  EXPECT_FALSE(executor.executeWithSideEffects({code}, context).isSuccess());

  auto errors = logger->texts(LogLevel::error);
  ASSERT_EQ(errors.size(), 2u);
  for (const auto& e : errors) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(e.rfind("Failed to execute JavaScript function.\n", 0), 0u) << e;
    EXPECT_NE(e.find(code), std::string::npos);
    EXPECT_NE(e.find("NfcSecurityIdentificationCode"), std::string::npos);
    EXPECT_NE(e.find("HALVEX_ID_EMAIL"), std::string::npos);
    EXPECT_NE(e.find("TypeError"), std::string::npos);
  }
  // The text of every level is searched, not just errors. The user id is in the context without
  // being used by the rule, which covers a dump of all variables.
  const auto all = logger->all();
  for (const auto* secret : {"SECRET-4711", "jane.doe@example.com", "user-7781"}) EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(JavaScriptExecutorTest, RunawayRulesEndAsFailuresAndTheEngineStaysUsable) {
  struct Case {
    std::string code;
    std::string reason;
  };
  // The nested try must not let a script swallow its own interruption. In the string case the
  // length doubles on each pass: after 23 passes it would be 2^23 = 8388608 characters, the same
  // number as the limit of 8 * 1024 * 1024 bytes.
  const std::vector<Case> cases = {
      {"while (true) {}", "time limit exceeded"},
      {"for (;;) { try { while (true) {} } catch (e) {} }", "time limit exceeded"},
      {"var s = 'x'; while (true) s = s + s;", "memory limit exceeded"},
      {"var a = []; while (true) a.push(new Array(100000).fill(1));", "memory limit exceeded"},
      // Catching the out-of-memory error does not escape the time limit.
      {"var k = []; for (;;) { try { k.push(new Array(100000).fill(1)); } catch (e) { k = []; } }", "time limit exceeded"},
  };
  // The memory cases run with time enough that only the memory limit can end them, also on a busy
  // machine where the short deadline could pass first.
  JavaScriptExecutor patient{JavaScriptLimits{limits.memoryLimitBytes, 30s}, logger};
  auto context = contextOf({{"Level", int64_t{3}}});
  for (const auto& c : cases) {
    auto& runner = c.reason == "memory limit exceeded" ? patient : executor;
    // Cleared for each case, so that the single error expected below belongs to this rule alone.
    logger->clear();
    EXPECT_FALSE(runner.execute({c.code}, context).isSuccess()) << c.code;
    ASSERT_EQ(logger->texts(LogLevel::error).size(), 1u) << c.code;
    EXPECT_NE(logger->texts(LogLevel::error)[0].find(c.reason), std::string::npos) << logger->all();
    // The same runner must work again after being stopped: Level is 3, so 4 comes back.
    EXPECT_EQ(runner.execute({"return Level + 1;"}, context).value(), ScriptValue(int64_t{4})) << c.code;
  }
}

TEST_F(JavaScriptExecutorTest, InjectedVariablesStayInTheEngineUntilOverwritten) {
  // A context that leaves out a name does not remove it from the engine, so a later rule can still
  // read the old 5. Rules that must not see each other's variables need separate executors.
  executor.execute({"return 0;"}, contextOf({{"Leftover", int64_t{5}}}));
  EXPECT_EQ(executor.execute({"return Leftover;"}, contextOf({})).value(), ScriptValue(int64_t{5}));
}

// Each real run of the counting rule raises a global counter in the engine, so the returned count
// tells a cache hit (unchanged) from a run.
constexpr const char* kCountingRule = "runs = (typeof runs === 'undefined' ? 0 : runs) + 1; return runs;";
// Counts like the rule above but returns null, to show that a run without a result is repeated.
constexpr const char* kCountingNoneRule = "runs = (typeof runs === 'undefined' ? 0 : runs) + 1; return null;";

class CachedJavaScriptExecutorTest : public ::testing::Test {
protected:
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>();
  CachedJavaScriptExecutor executor{std::make_unique<JavaScriptExecutor>(JavaScriptLimits{}, logger)};
  // Reading the count must not be answered from the cache itself, so the probe value changes on
  // each call and makes the context a new one. Calling this does not raise the count.
  int64_t runs() { return std::get<int64_t>(executor.execute({"return runs;"}, contextOf({{"probe", int64_t{runsProbe++}}})).value()->value); }
  int runsProbe = 0;
};

TEST_F(CachedJavaScriptExecutorTest, EqualContextInAnotherOrderHitsTheCache) {
  auto a = contextOf({{"A", int64_t{1}}, {"B", "x"}});
  auto b = contextOf({{"B", "x"}, {"A", int64_t{1}}});
  // The first call runs and returns 1; the second has the same variables in another order and gets
  // the stored 1, so the count stays at 1.
  EXPECT_EQ(executor.execute({kCountingRule}, a).value(), ScriptValue(int64_t{1}));
  EXPECT_EQ(executor.execute({kCountingRule}, b).value(), ScriptValue(int64_t{1}));
  EXPECT_EQ(runs(), 1);
  // Another value runs again and replaces the entry.
  EXPECT_EQ(executor.execute({kCountingRule}, contextOf({{"A", int64_t{2}}, {"B", "x"}})).value(), ScriptValue(int64_t{2}));
  // The first context is no longer stored, as A = 2 took its place. The rule runs a third time and
  // returns 3, not the earlier 1: one entry is kept per rule text.
  EXPECT_EQ(executor.execute({kCountingRule}, a).value(), ScriptValue(int64_t{3}));
}

TEST_F(CachedJavaScriptExecutorTest, NoneResultsAndFailuresAreNotKept) {
  auto context = contextOf({{"A", int64_t{1}}});
  // Both calls must reach the engine, as a null result leaves nothing to reuse.
  executor.execute({kCountingNoneRule}, context);
  executor.execute({kCountingNoneRule}, context);
  EXPECT_EQ(runs(), 2);

  // The counter is raised before the throw and keeps its value in the engine, so the read below
  // gives 2 when both failing calls really ran.
  const std::string failing = "failures = (typeof failures === 'undefined' ? 0 : failures) + 1; throw new Error('x');";
  EXPECT_FALSE(executor.execute({failing}, context).isSuccess());
  EXPECT_FALSE(executor.execute({failing}, context).isSuccess());
  EXPECT_EQ(executor.execute({"return failures;"}, contextOf({})).value(), ScriptValue(int64_t{2}));
}

TEST_F(CachedJavaScriptExecutorTest, SideEffectResultsAreCachedByRuleText) {
  auto context = contextOf({{"Setpoint", int64_t{20}}});
  const std::string rule = "runs = (typeof runs === 'undefined' ? 0 : runs) + 1; Setpoint = 21;";
  auto first = executor.executeWithSideEffects({rule}, context);
  // Same text and equal context, so the stored variables are returned without a run. Setpoint is
  // 21 both times, and only the count of 1 proves the hit.
  auto second = executor.executeWithSideEffects({rule}, context);
  ASSERT_TRUE(second.isSuccess());
  EXPECT_EQ(*second.value(), (JavascriptVariableSet{{"Setpoint", int64_t{21}}}));
  EXPECT_EQ(*first.value(), *second.value());
  EXPECT_EQ(runs(), 1);
}

TEST(JavaScriptExecutorRegistrationTest, EveryRequestGetsItsOwnEngine) {
  ioc::ServiceCollection services;
  addJavaScriptExecutor(services);
  auto locator = services.buildServiceLocator();
  auto a = locator->get<IJavaScriptExecutor>();
  auto b = locator->get<IJavaScriptExecutor>();
  ASSERT_NE(a, b);
  // Assigning an undeclared name creates a global in this engine. Reading it through the other
  // executor is a reference error, so failure there shows that no state is shared.
  a->execute({"shared = 1; return 0;"}, contextOf({}));
  EXPECT_FALSE(b->execute({"return shared;"}, contextOf({})).isSuccess());
}

TEST(GlobalJsVariablesTest, DisplayValueIsLastAndOnlyWhenGiven) {
  GlobalJsVariables globals;
  globals.halvexIdRoles = "admin,service";
  std::vector<std::string> names;
  // Identity variables are listed even when they were never set; DISPLAY_VALUE is the one that
  // depends on being given.
  for (const auto& v : globals.asSet()) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"IS_DEVICE_POWERED", "IS_DEBUG_MODE_ACTIVE", "HALVEX_ID_EMAIL",
                                             "HALVEX_ID_ROLES", "HALVEX_USER_ID"}));
  globals.displayValue = ScriptValue(1.5);
  EXPECT_EQ(globals.asSet().items().back(), (JavascriptVariable{"DISPLAY_VALUE", 1.5}));
  // This list takes no globals object and names DISPLAY_VALUE regardless. Its order differs from
  // that of asSet(), so the two cannot be matched by position.
  EXPECT_EQ(halvexJsVariableNames(), (std::vector<std::string>{"IS_DEVICE_POWERED", "DISPLAY_VALUE", "IS_DEBUG_MODE_ACTIVE",
                                                               "HALVEX_ID_EMAIL", "HALVEX_USER_ID", "HALVEX_ID_ROLES"}));
}

}  // namespace
}  // namespace halvex
